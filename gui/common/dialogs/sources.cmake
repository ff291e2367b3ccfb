target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/savefiledialog.h
  ${CMAKE_CURRENT_LIST_DIR}/savefiledialog.cpp
)
