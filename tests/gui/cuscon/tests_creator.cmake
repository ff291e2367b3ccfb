# Tests of the custom-controller area "creator".
halcyra_add_test(NAME test_gui_cusconcreatorwindow SOURCES tst_cusconcreatorwindow.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconcreatorwindow APPEND PROPERTY ENVIRONMENT "${_shots}")
