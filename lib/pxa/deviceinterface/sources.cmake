target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/device.h
  ${CMAKE_CURRENT_LIST_DIR}/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitoringdata.h
  ${CMAKE_CURRENT_LIST_DIR}/monitoringdata.cpp
)
