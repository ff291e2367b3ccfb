target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clustersetupelement.h
  ${CMAKE_CURRENT_LIST_DIR}/clustersetupelement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geometrylimits.h
  ${CMAKE_CURRENT_LIST_DIR}/geometrylimits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geomjsonrenderer.h
  ${CMAKE_CURRENT_LIST_DIR}/geomjsonrenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/localid.h
  ${CMAKE_CURRENT_LIST_DIR}/localid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/planeprojection.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariogeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariogeometry.cpp
)
