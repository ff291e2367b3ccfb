target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/measurementimportcurveplot.h
  ${CMAKE_CURRENT_LIST_DIR}/measurementimportcurveplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/geomgraphicsitem.h
  ${CMAKE_CURRENT_LIST_DIR}/geomgraphicsitem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piemarker.h
  ${CMAKE_CURRENT_LIST_DIR}/piemarker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pieplot.h
  ${CMAKE_CURRENT_LIST_DIR}/pieplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plotfrequencygrid.h
  ${CMAKE_CURRENT_LIST_DIR}/plotfrequencygrid.cpp
)
