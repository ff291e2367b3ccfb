target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rowaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rowaction.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetlistdecorations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetlistdecorations.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetlisthelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetlisthelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetlistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetindex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetindex.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetlistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetlistsortedmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetlistsortedmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetmimedata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetmimedata.h
)
