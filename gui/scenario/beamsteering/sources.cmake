target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/listenergeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/listenerobjectsgeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/listenerobjectsgeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audienceinsightofspeakermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/audienceinsightofspeakermodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringareamodel.h
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringareamodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autosplaydialog.h
  ${CMAKE_CURRENT_LIST_DIR}/autosplaydialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mom2analyser.h
  ${CMAKE_CURRENT_LIST_DIR}/mom2analyser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/beamsteeringdialog_settings.cpp
)
