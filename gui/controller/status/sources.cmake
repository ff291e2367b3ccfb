target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linkstatelook.h
  ${CMAKE_CURRENT_LIST_DIR}/linkstatelook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systeminfodialog.h
  ${CMAKE_CURRENT_LIST_DIR}/systeminfodialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statuswidget.h
  ${CMAKE_CURRENT_LIST_DIR}/statuswidget.cpp
)
