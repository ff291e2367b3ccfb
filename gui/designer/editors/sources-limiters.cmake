target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/limiterthresholdcomponent.h
  ${CMAKE_CURRENT_LIST_DIR}/limiterthresholdcomponent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limitergroupeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/limitergroupeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peaklimitereditor.h
  ${CMAKE_CURRENT_LIST_DIR}/peaklimitereditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rmslimitereditor.h
  ${CMAKE_CURRENT_LIST_DIR}/rmslimitereditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limitereditor.h
  ${CMAKE_CURRENT_LIST_DIR}/limitereditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crossoverfireditor.h
  ${CMAKE_CURRENT_LIST_DIR}/crossoverfireditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firchannelimportdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/firchannelimportdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editorwrites.h
  ${CMAKE_CURRENT_LIST_DIR}/editorwrites.cpp
)
