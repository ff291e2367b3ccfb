target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/monitoringdata.h
  ${CMAKE_CURRENT_LIST_DIR}/monitoringdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device.h
  ${CMAKE_CURRENT_LIST_DIR}/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicenotificationprocessor.h
  ${CMAKE_CURRENT_LIST_DIR}/devicenotificationprocessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directlyconnecteddevice.h
  ${CMAKE_CURRENT_LIST_DIR}/directlyconnecteddevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mockdeviceerror.h
  ${CMAKE_CURRENT_LIST_DIR}/mockdeviceerror.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mockcommunicator.h
  ${CMAKE_CURRENT_LIST_DIR}/mockcommunicator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mockdevice.h
  ${CMAKE_CURRENT_LIST_DIR}/mockdevice.cpp
)
