target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/systemupdatechecker.h
  ${CMAKE_CURRENT_LIST_DIR}/systemupdatechecker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/softwareupdatenotificationdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/softwareupdatenotificationdialog.cpp
)
