target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cerealarchives.h
  ${CMAKE_CURRENT_LIST_DIR}/cerealjsontext.h
  ${CMAKE_CURRENT_LIST_DIR}/cerealjsontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curvestyles.h
  ${CMAKE_CURRENT_LIST_DIR}/curvestyles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicetypes.h
  ${CMAKE_CURRENT_LIST_DIR}/devicetypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firsource.h
  ${CMAKE_CURRENT_LIST_DIR}/firsource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fullcurveid.h
  ${CMAKE_CURRENT_LIST_DIR}/fullcurveid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/logcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metatypes.h
  ${CMAKE_CURRENT_LIST_DIR}/orv.h
)
