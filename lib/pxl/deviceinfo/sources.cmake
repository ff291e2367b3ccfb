target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicedataelements.h
  ${CMAKE_CURRENT_LIST_DIR}/devicedataelements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicetexts.h
  ${CMAKE_CURRENT_LIST_DIR}/eqbandtext.h
  ${CMAKE_CURRENT_LIST_DIR}/eqbandtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicetexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delayunits.h
  ${CMAKE_CURRENT_LIST_DIR}/delayunits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputsourcenames.h
  ${CMAKE_CURRENT_LIST_DIR}/inputsourcenames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetpositions.h
  ${CMAKE_CURRENT_LIST_DIR}/presetpositions.cpp
)
