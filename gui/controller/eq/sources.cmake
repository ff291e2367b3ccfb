target_sources(halcyra_gui_controller PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pceqmode.h
  ${CMAKE_CURRENT_LIST_DIR}/pceqguiplotpicker.h
  ${CMAKE_CURRENT_LIST_DIR}/pceqguiplotpicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pceqgui.h
  ${CMAKE_CURRENT_LIST_DIR}/pceqgui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toggleeqsrcplotcontrol.h
  ${CMAKE_CURRENT_LIST_DIR}/toggleeqsrcplotcontrol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/amp2eqtablemodel.h
  ${CMAKE_CURRENT_LIST_DIR}/amp2eqtablemodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pceqtabledelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/pceqtabledelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controllereqview.h
  ${CMAKE_CURRENT_LIST_DIR}/controllereqview.cpp
)
