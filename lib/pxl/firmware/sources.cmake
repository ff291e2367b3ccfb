target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/firmwarerepositoryuniversal.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwarerepositoryuniversal.cpp
)
