target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/firmwareupdatedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwareupdatedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volumelister.h
  ${CMAKE_CURRENT_LIST_DIR}/storageinfovolumelister.h
  ${CMAKE_CURRENT_LIST_DIR}/storageinfovolumelister.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialdrivefwudialog.h
  ${CMAKE_CURRENT_LIST_DIR}/serialdrivefwudialog.cpp
)
