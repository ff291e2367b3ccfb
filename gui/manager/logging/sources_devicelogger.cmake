target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicelogclock.h
  ${CMAKE_CURRENT_LIST_DIR}/devicelogclock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceloggingwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceloggingwindow.cpp
)
