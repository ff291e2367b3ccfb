target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconloadtexts.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconloadtexts.cpp
)
