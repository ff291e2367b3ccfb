#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main function of a benchmark that needs an application object (event
// loop, pool, resources) and nothing else.
#define HALCYRA_BENCH_MAIN()                                                                                   \
    int main(int argc, char **argv)                                                                            \
    {                                                                                                          \
        QCoreApplication app(argc, argv);                                                                      \
        benchmark::Initialize(&argc, argv);                                                                    \
        benchmark::RunSpecifiedBenchmarks();                                                                   \
        benchmark::Shutdown();                                                                                 \
        return 0;                                                                                              \
    }
