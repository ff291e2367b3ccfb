target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/developerpresetdescription.h
  ${CMAKE_CURRENT_LIST_DIR}/developerpresetdescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/logcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresetdescription.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetdescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vendornames.h
  ${CMAKE_CURRENT_LIST_DIR}/vendornames.cpp
)
