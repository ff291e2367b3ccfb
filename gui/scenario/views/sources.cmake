target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scenariologcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariologcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dspchanwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/dspchanwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/syncstatedelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/syncstatedelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenarioviewhelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/scenarioviewhelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readonlylibfiltereduploadmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/readonlylibfiltereduploadmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readonlylibexaminedialog.h
  ${CMAKE_CURRENT_LIST_DIR}/readonlylibexaminedialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readonlylibuploaddialog.h
  ${CMAKE_CURRENT_LIST_DIR}/readonlylibuploaddialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systemsetuplistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/systemsetuplistmodel.cpp
)
