target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/widgetmodelconnector.h
  ${CMAKE_CURRENT_LIST_DIR}/widgetmodelconnector.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/objecteditorheader.h
  ${CMAKE_CURRENT_LIST_DIR}/objecteditorheader.cpp
)
