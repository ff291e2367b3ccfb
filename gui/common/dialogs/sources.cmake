target_sources(halcyra_gui_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/savefiledialog.h
  ${CMAKE_CURRENT_LIST_DIR}/savefiledialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textfilecurveimportdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/textfilecurveimportdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textfilefirimportdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/textfilefirimportdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/importmeasurementfiles.h
  ${CMAKE_CURRENT_LIST_DIR}/importmeasurementfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demodeviceeditordialog.h
  ${CMAKE_CURRENT_LIST_DIR}/demodeviceeditordialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlexoverduplicatesdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/handlexoverduplicatesdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/promptuploaddialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/promptuploaddialogs.cpp
)
