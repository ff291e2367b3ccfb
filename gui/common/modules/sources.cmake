target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractcontrollerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractcontrollerwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractconwindowfactory.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractconwindowfactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firmwaregoodcheck.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwaregoodcheck.cpp
)
