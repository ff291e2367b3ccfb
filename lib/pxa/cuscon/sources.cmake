target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cuscontypes.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconeqvalue.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconeqvalue.cpp
)
