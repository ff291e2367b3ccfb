target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/widgetmodelconnector.h
  ${CMAKE_CURRENT_LIST_DIR}/widgetmodelconnector.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/objecteditorheader.h
  ${CMAKE_CURRENT_LIST_DIR}/objecteditorheader.cpp
)
# The scenario's own settings, the add dialogs and the audience editor.
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scenariokeybinder.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariokeybinder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenarioeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/scenarioeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenariopropertiesdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariopropertiesdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addconnecteddevicesdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/addconnecteddevicesdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addspeakersystemdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/addspeakersystemdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoformparts.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoformparts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompage.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompagerect.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompagerect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompagesector.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompagesector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompageannularsector.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompageannularsector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompagetrapez.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoareageompagetrapez.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listeneraveragememberselectionmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/listeneraveragememberselectionmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listeneraveragemembermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/listeneraveragemembermodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lisoaveragepage.h
  ${CMAKE_CURRENT_LIST_DIR}/lisoaveragepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listenerobjecteditor.h
  ${CMAKE_CURRENT_LIST_DIR}/listenerobjecteditor.cpp
)
