target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/inputmixmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/inputmixmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputmixwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/inputmixwidget.cpp
)
