target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/binaryconverter.h
  ${CMAKE_CURRENT_LIST_DIR}/binaryconverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/carraytext.h
  ${CMAKE_CURRENT_LIST_DIR}/carraytext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetimageexporter.h
  ${CMAKE_CURRENT_LIST_DIR}/presetimageexporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetimagemappers.h
  ${CMAKE_CURRENT_LIST_DIR}/presetimagemappers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlisttable.h
  ${CMAKE_CURRENT_LIST_DIR}/presetlisttable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectratable.h
  ${CMAKE_CURRENT_LIST_DIR}/spectratable.cpp
)
