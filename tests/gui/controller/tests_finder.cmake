# Tests of the controller area "finder".
halcyra_add_test(NAME test_gui_xoverpresetfinder SOURCES tst_xoverpresetfinder.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui net LAYER gui)
set_property(TEST test_gui_xoverpresetfinder APPEND PROPERTY ENVIRONMENT "${_shots}")
