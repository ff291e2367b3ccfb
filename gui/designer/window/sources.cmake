target_sources(halcyra_gui_designer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/chosehwversiondialog.h
  ${CMAKE_CURRENT_LIST_DIR}/chosehwversiondialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configurationpages.h
  ${CMAKE_CURRENT_LIST_DIR}/configurationpages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/devicetypeselector.h
  ${CMAKE_CURRENT_LIST_DIR}/devicetypeselector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presetoverviewwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/presetoverviewwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/projectmanagementui.h
  ${CMAKE_CURRENT_LIST_DIR}/projectmanagementui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resourceoverviewwidget.h
  ${CMAKE_CURRENT_LIST_DIR}/resourceoverviewwidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zordevglassoverlay.h
  ${CMAKE_CURRENT_LIST_DIR}/zordevglassoverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zordeveloperwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/zordeveloperwindow.cpp
)
