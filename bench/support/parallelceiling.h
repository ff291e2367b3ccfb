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

// What this machine gives parallel work of a given shape: one copy of a fixed
// arithmetic loop per task, each about as long as the task's entry in
// `taskSeconds` (no memory traffic, no locks), run one after another and then
// at once on the global pool, over `rounds` rounds; returns the ratio of the
// summed times. A virtual machine whose processors share physical cores, or a
// loaded one, gives well under the number of tasks even for this loop, and
// tasks of unequal lengths at once take at least the longest one's time: no
// program's batch of work of that shape can do better than this.
inline double parallelCeiling(const QVector<double> &taskSeconds, int rounds = 5)
{
    using Clock = std::chrono::steady_clock;
    const auto loop = [](long n) {
        double s = 0.0;
        for (long i = 0; i < n; ++i)
            s += std::sqrt(double(i));
        return s;
    };
    // Calibrate the loop's rate on this thread.
    long n = 1000000;
    double perStep = 0.0;
    for (;;) {
        const auto t0 = Clock::now();
        volatile double sink = loop(n);
        (void)sink;
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (t > 0.005) {
            perStep = t / double(n);
            break;
        }
        n *= 4;
    }
    QVector<long> steps;
    for (double seconds : taskSeconds)
        steps.push_back(std::max(1L, long(seconds / perStep)));
    double sequential = 0.0, atOnce = 0.0;
    volatile double sink = 0.0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (long taskSteps : steps)
            sink = sink + loop(taskSteps);
        sequential += std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        QVector<QFuture<double>> runs;
        for (long taskSteps : steps)
            runs.push_back(QtConcurrent::run([loop, taskSteps] { return loop(taskSteps); }));
        for (QFuture<double> &run : runs)
            sink = sink + run.result();
        atOnce += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return atOnce > 0.0 ? sequential / atOnce : 0.0;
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

// A ceiling measured in rounds between the rounds of the timed work rather
// than once after it: a ceiling taken in one noisy moment is no upper bound
// (ratios above 1 came from that). Call sample() after each round of the
// work; best() divides the shortest time the tasks took one after another by
// the shortest time they took at once, each over all rounds so far (the best
// the machine gave each way in the same stretch of time; the best of the
// rounds' ratios would favour a round whose sequential run was slowed).
class InterleavedCeiling
{
public:
    explicit InterleavedCeiling(QVector<double> taskSeconds) : m_tasks(std::move(taskSeconds)) {}
    void sample()
    {
        using Clock = std::chrono::steady_clock;
        const auto loop = [](long n) {
            double s = 0.0;
            for (long i = 0; i < n; ++i)
                s += std::sqrt(double(i));
            return s;
        };
        if (m_perStep <= 0.0) {
            for (long n = 1000000;; n *= 4) {
                const auto t0 = Clock::now();
                volatile double sink = loop(n);
                (void)sink;
                const double t = std::chrono::duration<double>(Clock::now() - t0).count();
                if (t > 0.005) {
                    m_perStep = t / double(n);
                    break;
                }
            }
        }
        volatile double sink = 0.0;
        auto t0 = Clock::now();
        for (double seconds : m_tasks)
            sink = sink + loop(std::max(1L, long(seconds / m_perStep)));
        const double sequential = std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        QVector<QFuture<double>> runs;
        for (double seconds : m_tasks) {
            const long steps = std::max(1L, long(seconds / m_perStep));
            runs.push_back(QtConcurrent::run([loop, steps] { return loop(steps); }));
        }
        for (QFuture<double> &run : runs)
            sink = sink + run.result();
        const double atOnce = std::chrono::duration<double>(Clock::now() - t0).count();
        m_sequential = m_sequential > 0.0 ? std::min(m_sequential, sequential) : sequential;
        m_atOnce = m_atOnce > 0.0 ? std::min(m_atOnce, atOnce) : atOnce;
    }
    double best() const { return m_atOnce > 0.0 ? m_sequential / m_atOnce : 0.0; }

private:
    QVector<double> m_tasks;
    double m_perStep = 0.0;
    double m_sequential = 0.0;
    double m_atOnce = 0.0;
};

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
