# Tests of the custom-controller area "editors".
halcyra_add_test(NAME test_gui_cusconreplacedevicedialog SOURCES tst_cusconreplacedevicedialog.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconreplacedevicedialog APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_cuscondefinitionwidgetmeter SOURCES tst_cuscondefinitionwidgetmeter.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cuscondefinitionwidgetmeter APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_cusconpreviewwindow SOURCES tst_cusconpreviewwindow.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconpreviewwindow APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_cusconconnectioninfocolumn SOURCES tst_cusconconnectioninfocolumn.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconconnectioninfocolumn APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_cuscondefinitionwidgeteq SOURCES tst_cuscondefinitionwidgeteq.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cuscondefinitionwidgeteq APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_cusconscreenfit SOURCES tst_cusconscreenfit.cpp
  LIBS halcyra_gui_cuscon halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_cusconscreenfit APPEND PROPERTY ENVIRONMENT "${_shots}")
