target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mv7firxmlexporter.h
  ${CMAKE_CURRENT_LIST_DIR}/mv7firxmlexporter.cpp
)
