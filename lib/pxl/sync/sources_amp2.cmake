target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/syncmanageramp2.h
  ${CMAKE_CURRENT_LIST_DIR}/syncmanageramp2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetprovider.h
  ${CMAKE_CURRENT_LIST_DIR}/presetprovidersma2.h
  ${CMAKE_CURRENT_LIST_DIR}/presetprovidersma2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicexoverpresets.h
  ${CMAKE_CURRENT_LIST_DIR}/devicexoverpresets.cpp
)
target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/presetsyncmanager.h
  ${CMAKE_CURRENT_LIST_DIR}/presetsyncmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syncmanagerspeaker.h
  ${CMAKE_CURRENT_LIST_DIR}/syncmanagerspeaker.cpp
)
