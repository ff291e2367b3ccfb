halcyra_add_test(NAME test_gui_cusconmainwindow SOURCES tst_cusconmainwindow.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconmainwindow APPEND PROPERTY ENVIRONMENT "${_shots}")
