target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/stylingfiles.h
  ${CMAKE_CURRENT_LIST_DIR}/stylingfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numbericons.h
  ${CMAKE_CURRENT_LIST_DIR}/numbericons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applicationstyle.h
  ${CMAKE_CURRENT_LIST_DIR}/applicationstyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applicationiconprovider.h
  ${CMAKE_CURRENT_LIST_DIR}/applicationiconprovider.cpp
)
