# Tests of the custom-controller area "conflicts".
halcyra_add_test(NAME test_gui_cusconresolveconflict SOURCES tst_cusconresolveconflict.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconresolveconflict APPEND PROPERTY ENVIRONMENT "${_shots}")
