target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicewarninglistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/devicewarninglistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filtersetselectormodel.h
  ${CMAKE_CURRENT_LIST_DIR}/filtersetselectormodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceactionmanager.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceactionmanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clustercomponenteditor.h
  ${CMAKE_CURRENT_LIST_DIR}/clustercomponenteditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dspchannelremoval.h
  ${CMAKE_CURRENT_LIST_DIR}/dspchannelremoval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsppreseteditor.h
  ${CMAKE_CURRENT_LIST_DIR}/dsppreseteditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicedspglassoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/devicedspglassoverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceinputroutingeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/deviceinputroutingeditor.cpp
)
