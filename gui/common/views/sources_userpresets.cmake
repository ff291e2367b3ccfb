target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/styleduserpresetdecorations.h
  ${CMAKE_CURRENT_LIST_DIR}/styleduserpresetdecorations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userpresettableview.h
  ${CMAKE_CURRENT_LIST_DIR}/userpresettableview.cpp
)
