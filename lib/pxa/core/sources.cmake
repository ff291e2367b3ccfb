target_sources(pxa PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bytereader.h
  ${CMAKE_CURRENT_LIST_DIR}/crc16.h
  ${CMAKE_CURRENT_LIST_DIR}/crc32.h
  ${CMAKE_CURRENT_LIST_DIR}/exception.h
  ${CMAKE_CURRENT_LIST_DIR}/exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filenames.h
  ${CMAKE_CURRENT_LIST_DIR}/filenames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/logcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metatypes.h
  ${CMAKE_CURRENT_LIST_DIR}/ownedtemporarydir.h
  ${CMAKE_CURRENT_LIST_DIR}/ownedtemporarydir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quiettimer.h
  ${CMAKE_CURRENT_LIST_DIR}/quiettimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/savefiles.h
  ${CMAKE_CURRENT_LIST_DIR}/savefiles.cpp
)
