target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/livecmdtexts.h
  ${CMAKE_CURRENT_LIST_DIR}/livecmdtexts.cpp
)
