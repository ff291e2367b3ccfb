target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/metatypes.cpp
)
