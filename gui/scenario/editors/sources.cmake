target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/inerttextbrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inerttextbrowser.h
  ${CMAKE_CURRENT_LIST_DIR}/presetlibraryeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetlibraryeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/dspchanneloverviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dspchanneloverviewmodel.h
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
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/riggingsubeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/riggingsubeditor.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/singlespeakereditor.h
  ${CMAKE_CURRENT_LIST_DIR}/singlespeakereditor.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/socketdevicesmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/socketdevicesmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routingtabledelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/routingtabledelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routingeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/routingeditor.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/virtualmatrixsignalsource.h
  ${CMAKE_CURRENT_LIST_DIR}/virtualmatrixchanneleditor.h
  ${CMAKE_CURRENT_LIST_DIR}/virtualmatrixchanneleditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmpreseteditor.h
  ${CMAKE_CURRENT_LIST_DIR}/vmpreseteditor.cpp
)
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupmemberlistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupmemberlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupsyncparammodel.h
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupsyncparammodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupsyncparamdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupsyncparamdialog.cpp
)
# The pages of a speaker group.
target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/speakergrouppages.h
  ${CMAKE_CURRENT_LIST_DIR}/speakergrouppages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupeditordsp.h
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupeditordsp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupeditorsimulation.h
  ${CMAKE_CURRENT_LIST_DIR}/speakergroupeditorsimulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulationsignalsource.h
  ${CMAKE_CURRENT_LIST_DIR}/simulationsignalsource.cpp
)
