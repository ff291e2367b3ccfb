target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channelrouting.h
  ${CMAKE_CURRENT_LIST_DIR}/channelrouting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channeltexts.h
  ${CMAKE_CURRENT_LIST_DIR}/channeltexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputorder.h
  ${CMAKE_CURRENT_LIST_DIR}/inputorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetaddr.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfofrompreset.h
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetinfofrompreset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xoverpresetrowlookup.h
)
