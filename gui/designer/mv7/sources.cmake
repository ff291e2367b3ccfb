target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/exportmv7groupbox.h
  ${CMAKE_CURRENT_LIST_DIR}/exportmv7groupbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mv7channeleditor.h
  ${CMAKE_CURRENT_LIST_DIR}/mv7channeleditor.cpp
)
