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
#include <vector>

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

// A ceiling's loop: n steps of fixed work on data of its own that stays in
// the nearest cache (no memory traffic, no locks), returning a value that
// depends on every step.
using CeilingLoop = double (*)(long n);

// Seconds per step of the loop on this thread.
inline double secondsPerStep(CeilingLoop loop = arithmeticLoop)
{
    using Clock = std::chrono::steady_clock;
    for (long n = 1000;; n *= 4) {
        const auto t0 = Clock::now();
        volatile double sink = loop(n);
        (void)sink;
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (t > 0.005)
            return t / double(n);
    }
}

// One copy of the loop per task, each of the task's steps: the seconds they
// take one after another and at once on the global pool.
inline std::pair<double, double> timeTasks(const QVector<long> &steps, CeilingLoop loop = arithmeticLoop)
{
    using Clock = std::chrono::steady_clock;
    volatile double sink = 0.0;
    auto t0 = Clock::now();
    for (long taskSteps : steps)
        sink = sink + loop(taskSteps);
    const double sequential = std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    QVector<QFuture<double>> runs;
    for (long taskSteps : steps)
        runs.push_back(QtConcurrent::run([taskSteps, loop] { return loop(taskSteps); }));
    for (QFuture<double> &run : runs)
        sink = sink + run.result();
    return {sequential, std::chrono::duration<double>(Clock::now() - t0).count()};
}

} // namespace ParallelCeilingDetail

// A ceiling measured in rounds between the rounds of the timed work rather
// than once after it: a ceiling taken in one noisy moment is no upper bound
// (ratios above 1 came from that). One copy of a fixed loop per task (by
// default arithmeticLoop; a benchmark may give the work's own arithmetic on
// data that stays in the cache, see CeilingLoop), each about as long as the
// task's entry in `taskSeconds`, run one after another and then at once on
// the global pool. A virtual machine whose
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
    explicit InterleavedCeiling(QVector<double> taskSeconds,
                                ParallelCeilingDetail::CeilingLoop loop = ParallelCeilingDetail::arithmeticLoop)
        : m_tasks(std::move(taskSeconds)), m_loop(loop)
    {
    }
    void sample()
    {
        if (m_steps.isEmpty()) {
            const double perStep = ParallelCeilingDetail::secondsPerStep(m_loop);
            for (double seconds : m_tasks)
                m_steps.push_back(std::max(1L, long(seconds / perStep)));
        }
        const auto [sequential, atOnce] = ParallelCeilingDetail::timeTasks(m_steps, m_loop);
        m_sequential = m_sequential > 0.0 ? std::min(m_sequential, sequential) : sequential;
        m_atOnce = m_atOnce > 0.0 ? std::min(m_atOnce, atOnce) : atOnce;
    }
    double best() const { return m_atOnce > 0.0 ? m_sequential / m_atOnce : 0.0; }

private:
    QVector<double> m_tasks;
    ParallelCeilingDetail::CeilingLoop m_loop;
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

// The shape of a batch's memory traffic, for a ceiling of memory rather than
// arithmetic: each task owns `columns` columns of `rows` rows of `ownPerRow`
// doubles and, at each of its passes, writes every column from
// `sharedPerRow` arrays of `rows` doubles per column that all tasks share
// (read, never written), a block of rows at a time, going over each block
// once more in place right after writing it. One entry of `passes` per task.
struct MemoryTraffic
{
    int columns = 0;
    std::size_t rows = 0;
    int sharedPerRow = 0;
    int ownPerRow = 0;
    QVector<int> passes;
};

namespace ParallelCeilingDetail {

// The passes of one task over its own columns: one add per value read and
// two multiplies per value written, in blocks of 64 rows the compiler runs
// in vector lanes, so that only the memory bounds it.
inline void writeColumns(const MemoryTraffic &m, const double *shared, double *own, int passes, double factor)
{
    constexpr std::size_t block = 64;
    const std::size_t rows = m.rows;
    const std::size_t ownPerRow = std::size_t(m.ownPerRow);
    double v[block];
    for (int pass = 0; pass < passes; ++pass) {
        for (int c = 0; c < m.columns; ++c) {
            const double *in = shared + std::size_t(c) * std::size_t(m.sharedPerRow) * rows;
            double *out = own + std::size_t(c) * rows * ownPerRow;
            for (std::size_t j = 0; j < rows; j += block) {
                const std::size_t count = std::min(block, rows - j);
                for (std::size_t t = 0; t < count; ++t)
                    v[t] = in[j + t];
                for (int k = 1; k < m.sharedPerRow; ++k) {
                    const double *more = in + std::size_t(k) * rows + j;
                    for (std::size_t t = 0; t < count; ++t)
                        v[t] += more[t];
                }
                double *o = out + j * ownPerRow;
                for (std::size_t t = 0; t < count; ++t) {
                    for (std::size_t q = 0; q < ownPerRow; ++q)
                        o[t * ownPerRow + q] = v[t] * factor;
                }
                for (std::size_t i = 0; i < count * ownPerRow; ++i)
                    o[i] = o[i] * factor;
            }
        }
    }
}

} // namespace ParallelCeilingDetail

// The memory side of a batch's ceiling, measured as InterleavedCeiling
// measures the arithmetic side: the same bytes in the same layout moved by
// as many tasks (MemoryTraffic), one after another in one buffer (as one
// thread works on one copy) and then at once on the global pool, each task in
// a buffer of its own (as each task works on its own copy), the shared input
// read by all; the shortest time each way over all rounds sampled so far. The
// buffers are kept from round to round, so that their pages are mapped
// before the first timed span: the bound is that of moving the bytes, and
// work that maps fresh pages for each task pays for them on top of it. Work
// that moves those bytes at once cannot finish sooner than they move at
// once, however little it computes: its speed-up is at most its own time on
// one thread over atOnceSeconds() (boundFor). best(), the bytes' own
// speed-up, bounds only work that does nothing but move them; work that also
// computes overlaps the two and can scale better.
class InterleavedMemoryCeiling
{
public:
    explicit InterleavedMemoryCeiling(MemoryTraffic traffic) : m_traffic(std::move(traffic)) {}
    void sample()
    {
        using Clock = std::chrono::steady_clock;
        const MemoryTraffic &m = m_traffic;
        const std::size_t sharedSize = std::size_t(m.columns) * std::size_t(m.sharedPerRow) * m.rows;
        const std::size_t ownSize = std::size_t(m.columns) * m.rows * std::size_t(m.ownPerRow);
        if (m_shared.empty()) {
            m_shared.resize(sharedSize);
            for (std::size_t i = 0; i < sharedSize; ++i)
                m_shared[i] = 1.0 + 1e-9 * double(i % 1000);
        }
        // Not known to the compiler, so that the passes are not folded away.
        volatile double one = 1.0;
        const double factor = one;
        const double *shared = m_shared.data();
        // The buffers are mapped and first touched once, outside the timed
        // spans: what is timed is the bytes moving, not the system handing
        // out fresh pages (a page fault costs 15-50 us on a virtual machine,
        // which would make the bound one of the allocator rather than of the
        // memory).
        if (m_own.empty()) {
            for (int i = 0; i <= m.passes.size(); ++i)
                m_own.emplace_back(ownSize, 0.0);
        }
        auto task = [&m, shared, ownSize, factor](int passes, double *own) {
            ParallelCeilingDetail::writeColumns(m, shared, own, passes, factor);
            return own[ownSize / 2];
        };
        volatile double sink = 0.0;
        auto t0 = Clock::now();
        {
            double *own = m_own.back().data();
            for (int passes : m.passes)
                ParallelCeilingDetail::writeColumns(m, shared, own, passes, factor);
            sink = sink + own[ownSize / 2];
        }
        const double sequential = std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        QVector<QFuture<double>> runs;
        for (int i = 0; i < m.passes.size(); ++i) {
            const int passes = m.passes[i];
            double *own = m_own[std::size_t(i)].data();
            runs.push_back(QtConcurrent::run([task, passes, own] { return task(passes, own); }));
        }
        for (QFuture<double> &run : runs)
            sink = sink + run.result();
        const double atOnce = std::chrono::duration<double>(Clock::now() - t0).count();
        m_sequential = m_sequential > 0.0 ? std::min(m_sequential, sequential) : sequential;
        m_atOnce = m_atOnce > 0.0 ? std::min(m_atOnce, atOnce) : atOnce;
    }
    double best() const { return m_atOnce > 0.0 ? m_sequential / m_atOnce : 0.0; }
    // The highest speed-up work that moves these bytes can reach when it
    // takes `oneThreadSeconds` on one thread.
    double boundFor(double oneThreadSeconds) const { return m_atOnce > 0.0 ? oneThreadSeconds / m_atOnce : 0.0; }
    // The shortest times one after another and at once, in seconds.
    double sequentialSeconds() const { return m_sequential; }
    double atOnceSeconds() const { return m_atOnce; }

private:
    MemoryTraffic m_traffic;
    std::vector<double> m_shared;
    // One buffer per task and, last, the one-thread run's.
    std::vector<std::vector<double>> m_own;
    double m_sequential = 0.0;
    double m_atOnce = 0.0;
};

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
