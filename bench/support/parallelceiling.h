#pragma once

#include <QFuture>
#include <QVector>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

// What this machine gives parallel work of a given grain: `tasks` copies of a
// fixed arithmetic loop of about `taskSeconds` each (no memory traffic, no
// locks), run one after another and then at once on the global pool, over
// `rounds` rounds; returns the ratio of the summed times. A virtual machine
// whose processors share physical cores, or a loaded one, gives well under
// `tasks` even for this loop, and no program's batch of equal work can do
// better than it.
inline double parallelCeiling(int tasks, double taskSeconds, int rounds = 5)
{
    using Clock = std::chrono::steady_clock;
    const auto loop = [](long n) {
        double s = 0.0;
        for (long i = 0; i < n; ++i)
            s += std::sqrt(double(i));
        return s;
    };
    // Calibrate the loop's length on this thread.
    long n = 1000000;
    for (;;) {
        const auto t0 = Clock::now();
        volatile double sink = loop(n);
        (void)sink;
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (t > 0.005) {
            n = long(double(n) * taskSeconds / t);
            break;
        }
        n *= 4;
    }
    double sequential = 0.0, atOnce = 0.0;
    volatile double sink = 0.0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < tasks; ++i)
            sink = sink + loop(n);
        sequential += std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        QVector<QFuture<double>> runs;
        for (int i = 0; i < tasks; ++i)
            runs.push_back(QtConcurrent::run([loop, n] { return loop(n); }));
        for (QFuture<double> &run : runs)
            sink = sink + run.result();
        atOnce += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return atOnce > 0.0 ? sequential / atOnce : 0.0;
}

// A pool's speed-up is judged against what the machine gives equal work of
// the same grain at the same moment: the goal is a ratio to the ceiling of at
// least this.
constexpr double kCeilingRatioGoal = 0.9;

// Records and prints a speed-up beside the ceiling measured in the same run
// and their ratio, and returns the ratio.
inline double reportAgainstCeiling(benchmark::State &state, const char *what, double speedUp, double ceiling)
{
    const double ratio = ceiling > 0.0 ? speedUp / ceiling : 0.0;
    state.counters["speedup"] = speedUp;
    state.counters["machine_ceiling"] = ceiling;
    state.counters["ratio_to_ceiling"] = ratio;
    std::printf("%s: %.2fx speed-up; this machine's ceiling now %.2fx; ratio %.2f (goal >= %.1f: %s)\n", what,
                speedUp, ceiling, ratio, kCeilingRatioGoal, ratio >= kCeilingRatioGoal ? "met" : "NOT met");
    return ratio;
}
