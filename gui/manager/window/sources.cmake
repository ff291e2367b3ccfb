target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/windowlogcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/windowlogcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/managerservices.h
  ${CMAKE_CURRENT_LIST_DIR}/managerservices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindowform.h
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindowform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow_menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow_modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow_cuscon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow_presets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zormanagerwindow_uploads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startupstate.h
  ${CMAKE_CURRENT_LIST_DIR}/startupstate.cpp
)
