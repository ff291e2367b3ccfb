target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/outputconfigurationmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/outputconfigurationmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/outputconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputsettingsdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/outputsettingsdialog.cpp
)
