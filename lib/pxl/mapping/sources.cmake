target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractconnecteddevicesmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/devicemapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/mappedamplifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mappedamplifier.h
  ${CMAKE_CURRENT_LIST_DIR}/mappedamplifier2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mappedamplifier2.h
  ${CMAKE_CURRENT_LIST_DIR}/mappedspeaker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mappedspeaker.h
  ${CMAKE_CURRENT_LIST_DIR}/mapperpresetlibrarylink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mapperpresetlibrarylink.h
  ${CMAKE_CURRENT_LIST_DIR}/mappingservices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mappingservices.h
  ${CMAKE_CURRENT_LIST_DIR}/systemconnecteddevicesmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systemconnecteddevicesmodel.h
)
