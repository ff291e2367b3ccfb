target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/userpresetfiles.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresetfiles.cpp
)
