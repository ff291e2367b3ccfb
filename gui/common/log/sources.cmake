target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/logfile.h
  ${CMAKE_CURRENT_LIST_DIR}/logfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loghandlers.h
  ${CMAKE_CURRENT_LIST_DIR}/loghandlers.cpp
)
