target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/aes128cbc.h
  ${CMAKE_CURRENT_LIST_DIR}/aes128cbc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crcblob.h
  ${CMAKE_CURRENT_LIST_DIR}/crcblob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cryptosettings.h
  ${CMAKE_CURRENT_LIST_DIR}/cryptosettings.cpp
)
