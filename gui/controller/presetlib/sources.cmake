target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/amp2presetlibuploaddialog.h
  ${CMAKE_CURRENT_LIST_DIR}/amp2presetlibuploaddialog.cpp
)
