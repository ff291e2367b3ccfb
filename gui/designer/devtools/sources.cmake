target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/devicecommbox.h
  ${CMAKE_CURRENT_LIST_DIR}/devicecommbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devtools.h
  ${CMAKE_CURRENT_LIST_DIR}/devtools.cpp
)
