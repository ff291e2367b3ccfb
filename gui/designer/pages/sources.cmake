target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/basicconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/basicconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eqconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/eqconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/inputconfigurationwidget.cpp
)
