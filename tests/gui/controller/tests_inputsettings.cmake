# Tests of the controller area "inputsettings".
halcyra_add_test(NAME test_gui_inputsettings SOURCES tst_inputsettings.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_inputsettings APPEND PROPERTY ENVIRONMENT "${_shots}")
