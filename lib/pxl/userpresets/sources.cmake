target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pup.h
  ${CMAKE_CURRENT_LIST_DIR}/pup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pupbiquads.cpp
)
