target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dpreset.h
  ${CMAKE_CURRENT_LIST_DIR}/dpreset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetdescriptionops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetcontext.h
  ${CMAKE_CURRENT_LIST_DIR}/presetcontext.cpp
)
