target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentdeviceinfomodel.h
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentdeviceinfomodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentfirmwaremodel.h
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentfirmwaremodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentpresetlistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentpresetlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentpresetsbystatemodel.h
  ${CMAKE_CURRENT_LIST_DIR}/inconsistentpresetsbystatemodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/repairpresetlibrequest.h
  ${CMAKE_CURRENT_LIST_DIR}/repairpresetlibrequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicedoctordialog.h
  ${CMAKE_CURRENT_LIST_DIR}/devicedoctordialog.cpp
)
