# The speaker-definition and DSP-definition manager windows.
target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dddmanagerwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dddmanagerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/definitionmanagerform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/definitionmanagerform.h
  ${CMAKE_CURRENT_LIST_DIR}/dsdmanagerwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsdmanagerwindow.h
)
