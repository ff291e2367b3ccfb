target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/crossoverconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/crossoverconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limiterconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/limiterconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targetfrplot.h
  ${CMAKE_CURRENT_LIST_DIR}/targetfrplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xovertypelistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/xovertypelistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basicconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/basicconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eqconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/eqconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inputconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/inputconfigurationwidget.cpp
)
