target_sources(halcyra_gui_manager PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/firmwareupdatedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/firmwareupdatedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volumelister.h
  ${CMAKE_CURRENT_LIST_DIR}/storageinfovolumelister.h
  ${CMAKE_CURRENT_LIST_DIR}/storageinfovolumelister.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialdrivefwudialog.h
  ${CMAKE_CURRENT_LIST_DIR}/serialdrivefwudialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicefirmwareoverviewmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/devicefirmwareoverviewmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abstractbatchfwdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/abstractbatchfwdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batchfwupdatedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/batchfwupdatedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batchfwuploaddialog.h
  ${CMAKE_CURRENT_LIST_DIR}/batchfwuploaddialog.cpp
)
