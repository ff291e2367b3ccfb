target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/confirmdeletexoversdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/confirmdeletexoversdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizardpagerouting.h
  ${CMAKE_CURRENT_LIST_DIR}/wizardpagerouting.cpp
)
