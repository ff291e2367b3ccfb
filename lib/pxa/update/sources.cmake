# Firmware updates: the uploader and its upload strategies.
target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/firmwareuploader.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwareuploader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractuploadstrategy.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractuploadstrategy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v1uploadstrategy.h
  ${CMAKE_CURRENT_LIST_DIR}/v1uploadstrategy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v2uploadstrategy.h
  ${CMAKE_CURRENT_LIST_DIR}/v2uploadstrategy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/v2tov1downgradestrategy.h
  ${CMAKE_CURRENT_LIST_DIR}/v2tov1downgradestrategy.cpp
)
