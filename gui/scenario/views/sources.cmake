target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scenariologcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariologcategories.cpp
)
