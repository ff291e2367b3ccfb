# Tests of the controller area "strip".
halcyra_add_test(NAME test_gui_strip SOURCES tst_strip.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_strip APPEND PROPERTY ENVIRONMENT "${_shots}")
