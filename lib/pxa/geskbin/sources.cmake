target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/geskbinaddressschemer.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbinaddressschemer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geskbinbandpeaklimiterblock.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbinbandrmslimiterblock.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbindeviceblock.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbindeviceblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geskbininputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbinoutputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbinpresetbinaryfilemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/geskbinpresetbinaryfilemapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geskbinrecords.h
)
