target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicemeterwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/devicemeterwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simplemonitoringwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/simplemonitoringwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitoringwindows.h
  ${CMAKE_CURRENT_LIST_DIR}/monitoringwindows.cpp
)
