target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/connectionpulser.h
  ${CMAKE_CURRENT_LIST_DIR}/connectionpulser.cpp
)
