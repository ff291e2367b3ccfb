target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dcruniversal.h
  ${CMAKE_CURRENT_LIST_DIR}/dcruniversal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicecapabilities.h
  ${CMAKE_CURRENT_LIST_DIR}/devicecapabilities.cpp
)
