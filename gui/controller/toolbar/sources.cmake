target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/toolbar.h
  ${CMAKE_CURRENT_LIST_DIR}/toolbar.cpp
)
