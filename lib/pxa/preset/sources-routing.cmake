target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/routingmatrix.h
  ${CMAKE_CURRENT_LIST_DIR}/routingmatrix.cpp
)
