target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicenotificationprocuniversal.h
  ${CMAKE_CURRENT_LIST_DIR}/devicenotificationprocuniversal.cpp
)
