# Tests of the controller area "dashboard".
halcyra_add_test(NAME test_gui_dashboard SOURCES tst_dashboard.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_dashboard APPEND PROPERTY ENVIRONMENT "${_shots}")
