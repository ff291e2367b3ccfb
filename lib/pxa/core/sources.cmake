target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/exception.h
  ${CMAKE_CURRENT_LIST_DIR}/exception.cpp
)
