# Tests of the manager area "cuscon".
halcyra_add_test(NAME test_gui_managercuscon SOURCES tst_managercuscon.cpp
  LIBS halcyra_gui_manager halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui TIMEOUT 300)
set_property(TEST test_gui_managercuscon APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_managercusconflow SOURCES tst_managercusconflow.cpp
  LIBS halcyra_gui_manager halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui net LAYER gui TIMEOUT 300)
set_property(TEST test_gui_managercusconflow APPEND PROPERTY ENVIRONMENT "${_shots}")
