target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractpresetvalueeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractpresetvalueeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uipresetconnector.h
  ${CMAKE_CURRENT_LIST_DIR}/uipresetconnector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/formutils.h
  ${CMAKE_CURRENT_LIST_DIR}/formutils.cpp
)
