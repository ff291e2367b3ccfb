target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconloadtexts.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconloadtexts.cpp
)
# The custom controllers' runtime windows and status displays.
target_link_libraries(halcyra_gui_manager PUBLIC halcyra_gui_cuscon)
