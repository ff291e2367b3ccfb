target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audiosystem.h
  ${CMAKE_CURRENT_LIST_DIR}/audiosystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bandlimiter.h
  ${CMAKE_CURRENT_LIST_DIR}/bandlimiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringmultibeamfilter.h
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringmultibeamfilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringpatchedmodulationfilter.h
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringpatchedmodulationfilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compositeradiator.h
  ${CMAKE_CURRENT_LIST_DIR}/compositeradiator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interpolation.h
  ${CMAKE_CURRENT_LIST_DIR}/interpolation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pistonradiator.h
  ${CMAKE_CURRENT_LIST_DIR}/pistonradiator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pistonwaves.h
  ${CMAKE_CURRENT_LIST_DIR}/pistonwaves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placement.h
  ${CMAKE_CURRENT_LIST_DIR}/placement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/point.h
  ${CMAKE_CURRENT_LIST_DIR}/precomputedaudiosystem.h
  ${CMAKE_CURRENT_LIST_DIR}/precomputedaudiosystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/precomputedbandaudiosystem.h
  ${CMAKE_CURRENT_LIST_DIR}/precomputedbandaudiosystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiator.h
  ${CMAKE_CURRENT_LIST_DIR}/radiator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiatorenvironment.h
  ${CMAKE_CURRENT_LIST_DIR}/radiatorenvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/splmap.h
  ${CMAKE_CURRENT_LIST_DIR}/splmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measuredradiator.h
  ${CMAKE_CURRENT_LIST_DIR}/measuredradiator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurement.h
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurement2d.h
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurement2d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurementballoon.h
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurementballoon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurementdat.h
  ${CMAKE_CURRENT_LIST_DIR}/radiatormeasurementdat.cpp
)
# The piston's lanes: no multiply and add contracted (only the fused
# operations the lanes write out are fused, the same ones in every wide width),
# no precompiled header (built without that option); the lane helpers hand
# vectors between always-inlined functions, and GCC's note on the vector ABI of
# functions that never exist alone is off.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/pistonwaves.cpp PROPERTIES
  COMPILE_OPTIONS "-ffp-contract=off;-Wno-psabi" SKIP_PRECOMPILE_HEADERS ON)
