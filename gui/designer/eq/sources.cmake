target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/eqtablemodel.h
  ${CMAKE_CURRENT_LIST_DIR}/eqtablemodel.cpp
)
