target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/flashlogbox.h
  ${CMAKE_CURRENT_LIST_DIR}/flashlogbox.cpp
)
