# The auto-EQ subsystems: their plots, the model-curve and apply pages, the dialog and the editor page.
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/applyautoeqchannelmodels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applyautoeqplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applyautoeqplot.h
  ${CMAKE_CURRENT_LIST_DIR}/applyautoeqwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/applyautoeqwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqcurvepens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqcurvepens.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqlogging.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqlogging.h
  ${CMAKE_CURRENT_LIST_DIR}/autoeqwarninglistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autoeqwarninglistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/modelcurveplot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelcurveplot.h
  ${CMAKE_CURRENT_LIST_DIR}/modelcurvewidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modelcurvewidget.h
)
