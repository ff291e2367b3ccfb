target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/presetfirchannelmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/presetfirchannelmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetimportdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/presetimportdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorpresetlistview.h
  ${CMAKE_CURRENT_LIST_DIR}/zorpresetlistview.cpp
)
