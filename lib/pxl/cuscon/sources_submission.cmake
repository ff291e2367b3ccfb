target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/submissionmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/submissionmodel.cpp
)
