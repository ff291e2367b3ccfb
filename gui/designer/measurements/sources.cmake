target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/measurementinfodisplay.h
  ${CMAKE_CURRENT_LIST_DIR}/measurementinfodisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measurementcleanupdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/measurementcleanupdialog.cpp
)
