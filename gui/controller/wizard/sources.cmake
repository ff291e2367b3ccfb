target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/confirmdeletexoversdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/confirmdeletexoversdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizardpagerouting.h
  ${CMAKE_CURRENT_LIST_DIR}/wizardpagerouting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizardpagepreset.h
  ${CMAKE_CURRENT_LIST_DIR}/wizardpagepreset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channelsource.h
  ${CMAKE_CURRENT_LIST_DIR}/addchannelwizardbase.h
  ${CMAKE_CURRENT_LIST_DIR}/addchannelwizardbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addchannelwizarddirect.h
  ${CMAKE_CURRENT_LIST_DIR}/addchannelwizarddirect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/addchannelwizardorv.h
  ${CMAKE_CURRENT_LIST_DIR}/addchannelwizardorv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dddbrowser.h
  ${CMAKE_CURRENT_LIST_DIR}/dddbrowser.cpp
)
