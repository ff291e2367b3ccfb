target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cappedtextfile.h
  ${CMAKE_CURRENT_LIST_DIR}/cappedtextfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textfilefirimporter.h
  ${CMAKE_CURRENT_LIST_DIR}/textfilefirimporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stringtablemodel.h
  ${CMAKE_CURRENT_LIST_DIR}/stringtablemodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textfilecurveimporter.h
  ${CMAKE_CURRENT_LIST_DIR}/textfilecurveimporter.cpp
)
