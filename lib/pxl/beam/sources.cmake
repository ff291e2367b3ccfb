target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/beamblob.h
  ${CMAKE_CURRENT_LIST_DIR}/beamblob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamconfigurationid.h
  ${CMAKE_CURRENT_LIST_DIR}/beamconfigurationid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamerrors.h
  ${CMAKE_CURRENT_LIST_DIR}/beamerrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundeduncompress.h
  ${CMAKE_CURRENT_LIST_DIR}/boundeduncompress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mom.h
  ${CMAKE_CURRENT_LIST_DIR}/mom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/optimizerparams.h
  ${CMAKE_CURRENT_LIST_DIR}/optimizerparams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtualareas.h
)
