target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/inputtype.h
  ${CMAKE_CURRENT_LIST_DIR}/inputtype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xmlpreseterrors.h
  ${CMAKE_CURRENT_LIST_DIR}/xmlpreseterrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xmlpresetreader.h
  ${CMAKE_CURRENT_LIST_DIR}/xmlpresetreader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xmlpresetwriter.h
  ${CMAKE_CURRENT_LIST_DIR}/xmlpresetwriter.cpp
)
