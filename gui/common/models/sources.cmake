target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/selectedinputsource.h
  ${CMAKE_CURRENT_LIST_DIR}/selectedinputsource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractextrarowproxymodel.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractextrarowproxymodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputselectormodel.h
  ${CMAKE_CURRENT_LIST_DIR}/inputselectormodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicestatusmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/devicestatusmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logicalchannelmimedata.h
  ${CMAKE_CURRENT_LIST_DIR}/logicalchannelmimedata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recallablepresets.h
  ${CMAKE_CURRENT_LIST_DIR}/recallablepresets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceinconsistencies.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceinconsistencies.cpp
)
