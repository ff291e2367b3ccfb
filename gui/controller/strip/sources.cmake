target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/logicalchannelcontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/logicalchannelcontrol.cpp
)
