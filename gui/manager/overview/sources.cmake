target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/deviceoverviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceoverviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/managerdeviceentry.h
  ${CMAKE_CURRENT_LIST_DIR}/managerdeviceentry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zordeviceoverviewdelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/zordeviceoverviewdelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicemanagertableview.h
  ${CMAKE_CURRENT_LIST_DIR}/devicemanagertableview.cpp
)
