target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/submituserpresetrequest.h
  ${CMAKE_CURRENT_LIST_DIR}/submituserpresetrequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syncmanageramp.h
  ${CMAKE_CURRENT_LIST_DIR}/syncmanageramp.cpp
)
