target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/flashlayout.h
  ${CMAKE_CURRENT_LIST_DIR}/flashlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flashtools.h
  ${CMAKE_CURRENT_LIST_DIR}/flashtools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetaddr.h
  ${CMAKE_CURRENT_LIST_DIR}/presetaddr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetmanager.h
  ${CMAKE_CURRENT_LIST_DIR}/presetmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetmanager_flash.cpp
)
