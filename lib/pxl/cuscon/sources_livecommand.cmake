target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconlivecommand.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconlivecommand.cpp
)
