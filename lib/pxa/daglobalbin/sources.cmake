target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbinaddressschemer.h
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbinaddressschemer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbindeviceblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbindeviceblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbininputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbininputblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbinoutputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbinpresetbinaryfilemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbinpresetbinaryfilemapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/daglobalbinrecords.h
  ${CMAKE_CURRENT_LIST_DIR}/speakerpresetref.h
  ${CMAKE_CURRENT_LIST_DIR}/speakerpresetref.cpp
)
