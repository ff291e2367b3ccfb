target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/din.h
  ${CMAKE_CURRENT_LIST_DIR}/din.cpp
)
