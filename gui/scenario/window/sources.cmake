target_sources(halcyra_gui_scenario PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rescuepointhelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rescuepointhelper.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariowindowlogcategories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenariowindowlogcategories.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariowindowparts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenariowindowparts.h
  ${CMAKE_CURRENT_LIST_DIR}/scenariowindowstandardparts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systemprojectmanagementui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systemreport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systemreport.h
  ${CMAKE_CURRENT_LIST_DIR}/systemreportdocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/systemreportdocument.h
  ${CMAKE_CURRENT_LIST_DIR}/systemprojectmanagementui.h
  ${CMAKE_CURRENT_LIST_DIR}/zorsystemwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorsystemwindow.h
)
