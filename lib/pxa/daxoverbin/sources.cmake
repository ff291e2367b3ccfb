target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinaddressschemer.h
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinaddressschemer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinbandpeaklimiterblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinbandrmslimiterblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbindeviceblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbindeviceblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinoutputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinoutputblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinpresetbinaryfilemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinpresetbinaryfilemapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daxoverbinrecords.h
)
