target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/designerpatterns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/designerpatterns.h
  ${CMAKE_CURRENT_LIST_DIR}/filetypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filetypes.h
  ${CMAKE_CURRENT_LIST_DIR}/windowstylesheets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windowstylesheets.h
)
