target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/crossoverfirblock.h
  ${CMAKE_CURRENT_LIST_DIR}/hardwareoutputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinaddressschemer.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinaddressschemer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorbinbandpeaklimiterblock.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinbandrmslimiterblock.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbindeviceblock.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbindeviceblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorbininputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinoutputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinoutputblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorbinpresetbinaryfilemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinpresetbinaryfilemapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorbinrecords.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinuserpresetbinaryfilemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/zorbinuserpresetbinaryfilemapper.cpp
)
