target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pccusconconnector.h
  ${CMAKE_CURRENT_LIST_DIR}/pccusconconnector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcglassoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/pcglassoverlay.cpp
)
