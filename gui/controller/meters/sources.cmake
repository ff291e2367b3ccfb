target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/logicalchanneloutputmeterscalewidget.h
  ${CMAKE_CURRENT_LIST_DIR}/logicalchanneloutputmeterscalewidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logicalchanneloutputmeterwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/logicalchanneloutputmeterwidget.cpp
)
