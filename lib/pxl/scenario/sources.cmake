target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/deviceobject.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceobject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicesmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/devicesmodel.cpp
)
