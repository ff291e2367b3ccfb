# Tests of the controller area "actions".
halcyra_add_test(NAME test_gui_actions SOURCES tst_actions.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_actions APPEND PROPERTY ENVIRONMENT "${_shots}")
