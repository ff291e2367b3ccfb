target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/presetinfolist.h
  ${CMAKE_CURRENT_LIST_DIR}/presetinfolist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlisterrors.h
  ${CMAKE_CURRENT_LIST_DIR}/presetlisterrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfolist.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfolist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfoprovider.h
)
