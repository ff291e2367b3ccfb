target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractresource.h
  ${CMAKE_CURRENT_LIST_DIR}/biquadsresource.h
  ${CMAKE_CURRENT_LIST_DIR}/biquadsresource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delaymemresource.h
  ${CMAKE_CURRENT_LIST_DIR}/delaymemresource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceresourcestate.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceresourcestate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firtapsresource.h
  ${CMAKE_CURRENT_LIST_DIR}/firtapsresource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputsresource.h
  ${CMAKE_CURRENT_LIST_DIR}/inputsresource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlistrows.h
  ${CMAKE_CURRENT_LIST_DIR}/presetresourceusage.h
  ${CMAKE_CURRENT_LIST_DIR}/presetresourceusage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resourcecounts.h
  ${CMAKE_CURRENT_LIST_DIR}/resourcecounts.cpp
)
