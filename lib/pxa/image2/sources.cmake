target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/idcheck.h
  ${CMAKE_CURRENT_LIST_DIR}/idcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelrecords.h
  ${CMAKE_CURRENT_LIST_DIR}/modelrecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfolist.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfolist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfoprovider.h
)
