target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/genericreset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/genericreset.h
  ${CMAKE_CURRENT_LIST_DIR}/presethelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presethelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/presetlibuploadrequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlibuploadrequest.h
  ${CMAKE_CURRENT_LIST_DIR}/projectdeviceuploader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/projectdeviceuploader.h
  ${CMAKE_CURRENT_LIST_DIR}/projectuploadchecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/projectuploadchecks.h
  ${CMAKE_CURRENT_LIST_DIR}/uploaddialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uploaddialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/uploaderrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uploaderrors.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresethelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresethelpers.h
)
