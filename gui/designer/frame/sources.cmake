target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/abstractconfigurationwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractconfigurationwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configurationfunctions.h
  ${CMAKE_CURRENT_LIST_DIR}/configurationfunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configurationglassoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/configurationglassoverlay.cpp
)
