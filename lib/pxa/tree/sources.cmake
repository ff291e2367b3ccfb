target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/childspec.h
  ${CMAKE_CURRENT_LIST_DIR}/floatvector.h
  ${CMAKE_CURRENT_LIST_DIR}/floatvector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parametertagtable.h
  ${CMAKE_CURRENT_LIST_DIR}/parametertagtable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiaddr.h
  ${CMAKE_CURRENT_LIST_DIR}/tiaddr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tiba.h
  ${CMAKE_CURRENT_LIST_DIR}/tiba.cpp
  ${CMAKE_CURRENT_LIST_DIR}/treeitemdescription.h
  ${CMAKE_CURRENT_LIST_DIR}/treeitemdescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/treeitem.h
  ${CMAKE_CURRENT_LIST_DIR}/treeitem.cpp
)
