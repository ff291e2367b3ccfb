target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/widgetmodelconnector.h
  ${CMAKE_CURRENT_LIST_DIR}/widgetmodelconnector.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/objecteditorheader.h
  ${CMAKE_CURRENT_LIST_DIR}/objecteditorheader.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/parameterreports.h
  ${CMAKE_CURRENT_LIST_DIR}/parameterreports.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/presetlimiterviewermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/presetlimiterviewermodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlimiterviewer.h
  ${CMAKE_CURRENT_LIST_DIR}/presetlimiterviewer.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/riggingplot.h
  ${CMAKE_CURRENT_LIST_DIR}/riggingplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/riggingplotcontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/riggingplotcontrol.cpp
)
