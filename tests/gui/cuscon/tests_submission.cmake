# Tests of the custom-controller area "submission".
halcyra_add_test(NAME test_gui_cuscondefinitionsubmitdialog SOURCES tst_cuscondefinitionsubmitdialog.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cuscondefinitionsubmitdialog APPEND PROPERTY ENVIRONMENT "${_shots}")
