target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ampchannelparams.h
  ${CMAKE_CURRENT_LIST_DIR}/hardwareparams.h
  ${CMAKE_CURRENT_LIST_DIR}/modellimits.h
  ${CMAKE_CURRENT_LIST_DIR}/modellimits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlimit.h
)
