target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/plusminuswidget.h
  ${CMAKE_CURRENT_LIST_DIR}/plusminuswidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tintedpixmap.h
  ${CMAKE_CURRENT_LIST_DIR}/tintedpixmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clickableicon.h
  ${CMAKE_CURRENT_LIST_DIR}/clickableicon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ledindicator.h
  ${CMAKE_CURRENT_LIST_DIR}/ledindicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/actionpushbutton.h
  ${CMAKE_CURRENT_LIST_DIR}/actionpushbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popupexplicationicon.h
  ${CMAKE_CURRENT_LIST_DIR}/popupexplicationicon.cpp
)
