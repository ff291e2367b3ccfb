# Tests of the controller area "wizard".
halcyra_add_test(NAME test_gui_wizard SOURCES tst_wizard.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_wizard APPEND PROPERTY ENVIRONMENT "${_shots}")
