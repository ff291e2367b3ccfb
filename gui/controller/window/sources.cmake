target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controllerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/controllerwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/klconwindowfactory.h
  ${CMAKE_CURRENT_LIST_DIR}/klconwindowfactory.cpp
)
