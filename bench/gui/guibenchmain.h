#pragma once

#include <QApplication>
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <benchmark/benchmark.h>

#include "pxl/core/metatypes.h"

// The main function of a benchmark of the program's windows: offscreen unless
// a platform is named, the test support's scenario scripts read from
// `sourceDir` unless HALCYRA_SOURCE_DIR names another (null: not needed), the
// log filtered by `filterRules`, the program's meta types registered.
inline int runGuiBenchmarks(int argc, char **argv, const char *sourceDir, const QString &filterRules)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (sourceDir && qEnvironmentVariableIsEmpty("HALCYRA_SOURCE_DIR"))
        qputenv("HALCYRA_SOURCE_DIR", sourceDir);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(filterRules);
    Pxl::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
