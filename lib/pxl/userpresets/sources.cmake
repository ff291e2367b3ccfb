target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pup.h
  ${CMAKE_CURRENT_LIST_DIR}/pup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pupbiquads.cpp
)
target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/liverecords.h
  ${CMAKE_CURRENT_LIST_DIR}/liverecords.cpp
)
