#pragma once

#include <QFuture>
#include <QVector>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace ParallelCeilingDetail {

// The ceiling's work: a fixed arithmetic loop of n steps (no memory traffic,
// no locks).
inline double arithmeticLoop(long n)
{
    double s = 0.0;
    for (long i = 0; i < n; ++i)
        s += std::sqrt(double(i));
    return s;
}

// Seconds per step of the loop on this thread.
inline double secondsPerStep()
{
    using Clock = std::chrono::steady_clock;
    for (long n = 1000000;; n *= 4) {
        const auto t0 = Clock::now();
        volatile double sink = arithmeticLoop(n);
        (void)sink;
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (t > 0.005)
            return t / double(n);
    }
}

// One copy of the loop per task, each of the task's steps: the seconds they
// take one after another and at once on the global pool.
inline std::pair<double, double> timeTasks(const QVector<long> &steps)
{
    using Clock = std::chrono::steady_clock;
    volatile double sink = 0.0;
    auto t0 = Clock::now();
    for (long taskSteps : steps)
        sink = sink + arithmeticLoop(taskSteps);
    const double sequential = std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    QVector<QFuture<double>> runs;
    for (long taskSteps : steps)
        runs.push_back(QtConcurrent::run([taskSteps] { return arithmeticLoop(taskSteps); }));
    for (QFuture<double> &run : runs)
        sink = sink + run.result();
    return {sequential, std::chrono::duration<double>(Clock::now() - t0).count()};
}

} // namespace ParallelCeilingDetail

// A ceiling measured in rounds between the rounds of the timed work rather
// than once after it: a ceiling taken in one noisy moment is no upper bound
// (ratios above 1 came from that). One copy of a fixed arithmetic loop per
// task, each about as long as the task's entry in `taskSeconds`, run one
// after another and then at once on the global pool. A virtual machine whose
// processors share physical cores, or a loaded one, gives well under the
// number of tasks even for this loop, and tasks of unequal lengths at once
// take at least the longest one's time: no program's batch of work of that
// shape can do better. Call sample() after each round of the work; best()
// divides the shortest time the tasks took one after another by the shortest
// time they took at once, each over all rounds so far (the best the machine
// gave each way in the same stretch of time; the best of the rounds' ratios
// would favour a round whose sequential run was slowed).
class InterleavedCeiling
{
public:
    explicit InterleavedCeiling(QVector<double> taskSeconds) : m_tasks(std::move(taskSeconds)) {}
    void sample()
    {
        if (m_steps.isEmpty()) {
            const double perStep = ParallelCeilingDetail::secondsPerStep();
            for (double seconds : m_tasks)
                m_steps.push_back(std::max(1L, long(seconds / perStep)));
        }
        const auto [sequential, atOnce] = ParallelCeilingDetail::timeTasks(m_steps);
        m_sequential = m_sequential > 0.0 ? std::min(m_sequential, sequential) : sequential;
        m_atOnce = m_atOnce > 0.0 ? std::min(m_atOnce, atOnce) : atOnce;
    }
    double best() const { return m_atOnce > 0.0 ? m_sequential / m_atOnce : 0.0; }

private:
    QVector<double> m_tasks;
    QVector<long> m_steps;
    double m_sequential = 0.0;
    double m_atOnce = 0.0;
};

// The ceiling of `rounds` rounds taken in a row (InterleavedCeiling).
inline double parallelCeiling(const QVector<double> &taskSeconds, int rounds = 5)
{
    InterleavedCeiling ceiling(taskSeconds);
    for (int r = 0; r < rounds; ++r)
        ceiling.sample();
    return ceiling.best();
}

// The ceiling for `tasks` equal tasks of about `taskSeconds` each.
inline double parallelCeiling(int tasks, double taskSeconds, int rounds = 5)
{
    return parallelCeiling(QVector<double>(tasks, taskSeconds), rounds);
}

// The cores this process may run on (sched_getaffinity): what taskset or a
// container leaves it, which the pool's thread count does not know.
inline int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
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
