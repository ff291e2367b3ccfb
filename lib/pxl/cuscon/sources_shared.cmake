target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconfunctions.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eqbandtext.h
  ${CMAKE_CURRENT_LIST_DIR}/eqbandtext.cpp
)
target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cerealjson.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfile.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cusconfileerror.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconfileerror.cpp
)
