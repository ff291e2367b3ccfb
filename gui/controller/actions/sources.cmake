target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/actionmanager.h
  ${CMAKE_CURRENT_LIST_DIR}/actionmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakerpresetupload.h
  ${CMAKE_CURRENT_LIST_DIR}/speakerpresetupload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trivialpresetprovider.h
  ${CMAKE_CURRENT_LIST_DIR}/trivialpresetprovider.cpp
)
target_sources(halcyra_gui_controller PRIVATE
)
