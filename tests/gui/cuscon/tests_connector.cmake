# Tests of the custom-controller area "connector".
halcyra_add_test(NAME test_gui_cusconconnector SOURCES tst_cusconconnector.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconconnector APPEND PROPERTY ENVIRONMENT "${_shots}")
