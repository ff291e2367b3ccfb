target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gainsensitivitywidget.h
  ${CMAKE_CURRENT_LIST_DIR}/gainsensitivitywidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputsettingsdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/inputsettingsdialog.cpp
)
