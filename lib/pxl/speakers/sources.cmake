target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/componentgeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/componentgeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/radiatorfactory.h
  ${CMAKE_CURRENT_LIST_DIR}/radiatorfactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakercomponentdescription.h
  ${CMAKE_CURRENT_LIST_DIR}/speakercomponentdescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakercomponentlibrary.h
  ${CMAKE_CURRENT_LIST_DIR}/speakercomponentlibrary.cpp
)
