target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/metatypes.h
)
