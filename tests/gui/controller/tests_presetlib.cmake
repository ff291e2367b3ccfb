# Tests of the controller area "presetlib".
halcyra_add_test(NAME test_gui_presetlibdialog SOURCES tst_presetlibdialog.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui net LAYER gui)
set_property(TEST test_gui_presetlibdialog APPEND PROPERTY ENVIRONMENT "${_shots}")
