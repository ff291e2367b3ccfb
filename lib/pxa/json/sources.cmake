target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/jsonerrors.h
  ${CMAKE_CURRENT_LIST_DIR}/jsonerrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonfile.h
  ${CMAKE_CURRENT_LIST_DIR}/jsonfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonpath.h
  ${CMAKE_CURRENT_LIST_DIR}/jsonpath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonpatharray.h
  ${CMAKE_CURRENT_LIST_DIR}/jsonpatharray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonpathobject.h
  ${CMAKE_CURRENT_LIST_DIR}/jsonpathobject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonvalues_p.h
)
