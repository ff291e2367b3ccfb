target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audiosystembuild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audiosystembuild.h
  ${CMAKE_CURRENT_LIST_DIR}/audiosystemroutingbuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audiosystemroutingbuilder.h
  ${CMAKE_CURRENT_LIST_DIR}/bandlevels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bandlevels.h
  ${CMAKE_CURRENT_LIST_DIR}/dspmodels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dspmodels.h
  ${CMAKE_CURRENT_LIST_DIR}/gllconfigfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gllconfigfile.h
  ${CMAKE_CURRENT_LIST_DIR}/simulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulation.h
  ${CMAKE_CURRENT_LIST_DIR}/simulationcomputations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/splmapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/splmapping.h
)
