target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/deviceconfigrepo.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceconfigrepo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetfunctions.h
  ${CMAKE_CURRENT_LIST_DIR}/presetfunctions.cpp
)
