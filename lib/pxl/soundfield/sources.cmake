target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/audiosystemroutingbuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audiosystemroutingbuilder.h
  ${CMAKE_CURRENT_LIST_DIR}/bandlevels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bandlevels.h
  ${CMAKE_CURRENT_LIST_DIR}/dspmodels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dspmodels.h
  ${CMAKE_CURRENT_LIST_DIR}/gllconfigfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gllconfigfile.h
)
