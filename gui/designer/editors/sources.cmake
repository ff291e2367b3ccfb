target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/copyeqstosiblingsdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/copyeqstosiblingsdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crossovercontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/crossovercontrol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eqeditor.h
  ${CMAKE_CURRENT_LIST_DIR}/eqeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filterordermodel.h
  ${CMAKE_CURRENT_LIST_DIR}/filterordermodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/globalideditor.h
  ${CMAKE_CURRENT_LIST_DIR}/globalideditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/siblinglistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/siblinglistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorchanneleditor.h
  ${CMAKE_CURRENT_LIST_DIR}/zorchanneleditor.cpp
)
