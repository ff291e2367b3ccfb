target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconfunctions.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presethelper.h
  ${CMAKE_CURRENT_LIST_DIR}/presethelper.cpp
)
target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconfile.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconfileerror.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfileerror.cpp
)
