target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channelpresetfile.h
  ${CMAKE_CURRENT_LIST_DIR}/channelpresetfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logicalchannelpastedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/logicalchannelpastedialog.cpp
)
