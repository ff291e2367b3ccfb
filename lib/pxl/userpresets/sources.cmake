target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pup.h
  ${CMAKE_CURRENT_LIST_DIR}/pup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pupbiquads.cpp
)
target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/liverecords.h
  ${CMAKE_CURRENT_LIST_DIR}/liverecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetnames.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetnames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetmimedata.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetmimedata.cpp
)
