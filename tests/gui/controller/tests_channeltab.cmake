# Tests of the controller area "channeltab".
halcyra_add_test(NAME test_gui_channeltab SOURCES tst_channeltab.cpp cusconrig.h
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_channeltab APPEND PROPERTY ENVIRONMENT "${_shots}")
