target_sources(halcyra_gui_cuscon PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cusconcreatorwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/cusconcreatorwindow.cpp
)
