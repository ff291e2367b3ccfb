target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/monitoringdata.h
  ${CMAKE_CURRENT_LIST_DIR}/monitoringdata.cpp
)
