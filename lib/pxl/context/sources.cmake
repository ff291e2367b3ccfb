target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/globalpresetcontext.h
  ${CMAKE_CURRENT_LIST_DIR}/globalpresetcontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetcontext.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetcontext.cpp
)
