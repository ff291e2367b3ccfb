target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vendornames.h
  ${CMAKE_CURRENT_LIST_DIR}/vendornames.cpp
)
