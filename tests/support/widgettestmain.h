#pragma once

#include "support/testmain.h"

#include <QtTest>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif
#include <QGuiApplication>

// What QTEST_MAIN does, as runners of a folder's shared executable (see
// testmain.h). HALCYRA_WIDGET_TEST_MAIN(TestClass) runs the class in a
// QApplication, as QTEST_MAIN does in a test that links the widgets;
// HALCYRA_GUI_TEST_MAIN(TestClass) runs it in a QGuiApplication, as QTEST_MAIN
// does in a test without widgets. As with HALCYRA_TEST_MAIN, the application
// name defaults to the class name, so that QStandardPaths' test folders and
// default settings stay apart for the tests of one executable.
#ifdef QT_WIDGETS_LIB
#define HALCYRA_WIDGET_TEST_MAIN(TestObject)                                      \
    HALCYRA_TEST_MAIN_IN(TestObject, QApplication, QTEST_DISABLE_KEYPAD_NAVIGATION)
#endif

#define HALCYRA_GUI_TEST_MAIN(TestObject) HALCYRA_TEST_MAIN_IN(TestObject, QGuiApplication, )
