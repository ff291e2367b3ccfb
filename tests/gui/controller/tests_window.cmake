# Tests of the controller area "window".
set(_shots "HALCYRA_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots")
halcyra_add_test(NAME test_gui_controllerwindow SOURCES tst_controllerwindow.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_emulator halcyra_resources LABELS gui LAYER gui)
set_property(TEST test_gui_controllerwindow APPEND PROPERTY ENVIRONMENT "${_shots}")
halcyra_add_test(NAME test_gui_controllerscreenfit SOURCES tst_controllerscreenfit.cpp
  LIBS halcyra_gui_controller halcyra_testsupport halcyra_resources LABELS gui LAYER gui TIMEOUT 300)
set_property(TEST test_gui_controllerscreenfit APPEND PROPERTY ENVIRONMENT "${_shots}")
