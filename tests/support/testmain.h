#pragma once

#include <QCoreApplication>
#include <QtTest>

// The tests of one folder share one executable. Each test source ends with
// HALCYRA_TEST_MAIN(TestClass) instead of QTEST_GUILESS_MAIN(TestClass); the
// executable's main runs the class named by its first argument and hands the
// remaining arguments to QTest::qExec, so "-o", function names and "-platform"
// work as with an executable of its own:
//     tests_pxa_core TestBytes -o -,txt crcCheckValues
// One class runs per process, so what a test sets for its process (settings,
// application name, message handler) never reaches another test.
namespace HalcyraTest {

using Runner = int (*)(int argc, char **argv);

// Adds a runner under its class name; done by HALCYRA_TEST_MAIN while the
// executable starts.
struct Registration
{
    Registration(const char *className, Runner runner);
};

} // namespace HalcyraTest

// The runner of a test class in an application object of the given class, as
// a function that the shared main calls; setUp runs once the application
// exists (for what QTEST_MAIN adds there). The application name defaults to the
// class name, so that QStandardPaths' test folders and default settings stay
// apart for tests of one executable. The runner and its registration carry the
// class name, so that several test sources can share one translation unit
// (unity builds).
#define HALCYRA_TEST_MAIN_IN(TestObject, Application, setUp)                      \
    namespace {                                                                   \
    int halcyraRunTest_##TestObject(int argc, char **argv)                        \
    {                                                                             \
        QCoreApplication::setApplicationName(QStringLiteral(#TestObject));        \
        QTest::Internal::callInitMain<TestObject>();                              \
        Application app(argc, argv);                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        setUp                                                                     \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }                                                                             \
    const HalcyraTest::Registration halcyraTestRegistration_##TestObject(         \
        #TestObject, &halcyraRunTest_##TestObject);                               \
    }

// What QTEST_GUILESS_MAIN does.
#define HALCYRA_TEST_MAIN(TestObject) HALCYRA_TEST_MAIN_IN(TestObject, QCoreApplication, )
