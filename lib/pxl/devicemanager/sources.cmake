target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicelibuploadmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicelibuploadmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractdeviceoverviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractdeviceoverviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicemanager.h
  ${CMAKE_CURRENT_LIST_DIR}/devicemanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/synccategorydemand.h
  ${CMAKE_CURRENT_LIST_DIR}/synccategorydemand.cpp
)
