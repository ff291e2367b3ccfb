target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/amplifiercharacteristic.h
  ${CMAKE_CURRENT_LIST_DIR}/amplifiercharacteristic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rqbinaddressschemer.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbinaddressschemer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rqbindeviceblock.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbindeviceblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rqbininputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbinoutputblock.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbinpresetbinaryfilemapper.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbinpresetbinaryfilemapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rqbinpresetcontext.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbinpresetcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rqbinpresetpreprocessor.h
  ${CMAKE_CURRENT_LIST_DIR}/rqbinpresetpreprocessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rqbinrecords.h
)
