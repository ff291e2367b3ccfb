target_sources(pxl PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractsyncmanager.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractsyncmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syncmanagerbase.h
  ${CMAKE_CURRENT_LIST_DIR}/syncmanagerbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/livesyncer.h
  ${CMAKE_CURRENT_LIST_DIR}/livesyncer.cpp
)
