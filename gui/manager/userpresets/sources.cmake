target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/userpresetmanagerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetmanagerwindow.cpp
)
