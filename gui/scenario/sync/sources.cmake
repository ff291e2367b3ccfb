target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channeltestlistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/channeltestlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bsachanneltestdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/bsachanneltestdialog.cpp
)
