target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicedata.h
  ${CMAKE_CURRENT_LIST_DIR}/devicedata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceidentity.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceidentity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicetypeid.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwareversionnumber.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwareversionnumber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identityerrors.h
  ${CMAKE_CURRENT_LIST_DIR}/identityerrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelrecords.h
  ${CMAKE_CURRENT_LIST_DIR}/modelrecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vendorid.h
  ${CMAKE_CURRENT_LIST_DIR}/vendorid.cpp
)
