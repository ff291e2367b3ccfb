halcyra_add_test(NAME test_gui_cuscontabwidget SOURCES tst_cuscontabwidget.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cuscontabwidget APPEND PROPERTY ENVIRONMENT "${_shots}")
