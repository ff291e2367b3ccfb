// A move of one of 50 line systems (250 measured radiators, the show-scale
// venue's layout) while the view shows a broadband map (241 frequencies,
// coherent below 50 Hz, air absorption), as the simulation's kept maps
// answer it: a view's raster of 100 x 100 points and its coarse raster of
// 25 x 25 (asked ahead) mapped on the first model, then both mapped on the
// model with one line moved by 0.5 m. Argument 0: the kept maps' budget of
// the program (the incoherent parts of every speaker kept, the coherent
// frequencies and the moved line evaluated again); argument 1: no budget
// (every speaker evaluated again). Printed: the move's coarse map and full
// map in wall time from the call, the process CPU time of the move, the CPU
// time per element of the first (whole) map, and the machine's ceiling for
// the pool's threads measured in the same run; the goal for a move's first
// map at show scale is 1 s on 8 cores.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>
#include <QVector>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxl/soundfield/keptsplmaps.h"
#include "pxl/soundfield/simulation.h"
#include "benchmain.h"
#include "measuredlines.h"
#include "parallelceiling.h"
#include "threadtime.h"

namespace {

// Waits for the future and for its end to be delivered (the map kept).
void keptMapsBenchWait(const QFuture<double> &future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> keptMapsBenchBand(int movedLine, double shift)
{
    static const Pxa::RadiatorMeasurementPtr measurement = benchLineMeasurement(true);
    Pxa::AudioSystem system = benchDemoLines(measurement, movedLine, shift);
    system.setCoherentThreshold(2.0 * M_PI * 50.0);
    return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(system, *Pxl::Simulation::bandOfType(0, 0));
}

void BM_KeptMapsBroadbandMoveOfOneOf50Lines_AllCores(benchmark::State &state)
{
    const bool keep = state.range(0) == 0;
    QVector<Pxa::Point> points, coarse;
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 100; ++c) {
            points.append({-24.0 + 0.48 * c, 10.0 + 0.3 * r, 1.2});
            if (r % 4 == 0 && c % 4 == 0)
                coarse.append(points.back());
        }
    }
    const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> first = keptMapsBenchBand(-1, 0.0);
    const double elements = double(points.size()) * 241.0 * 250.0;
    double bestCoarse = 1e9, bestFull = 1e9, bestCpu = 1e9, bestPerElement = 1e9;
    InterleavedCeiling ceiling(QVector<double>(QThreadPool::globalInstance()->maxThreadCount(), 0.05));
    int move = 0;
    for (auto _ : state) {
        Pxl::KeptSplMaps kept(keep ? Pxl::Simulation::kKeptMapBytes : 0);
        const double cpu0 = processSeconds();
        const QFuture<double> full = kept.map(first, points, false, 0);
        keptMapsBenchWait(kept.map(first, coarse, true, Pxl::kSplMapAheadPriority));
        keptMapsBenchWait(full);
        bestPerElement = std::min(bestPerElement, (processSeconds() - cpu0) / elements);
        kept.modelReplaced();
        const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> moved = keptMapsBenchBand(7 + move++, 0.5);
        QElapsedTimer clock;
        clock.start();
        const double cpu1 = processSeconds();
        const QFuture<double> again = kept.map(moved, points, false, 0);
        const QFuture<double> coarseAgain = kept.map(moved, coarse, true, Pxl::kSplMapAheadPriority);
        keptMapsBenchWait(coarseAgain);
        const double coarseSeconds = clock.nsecsElapsed() * 1e-9;
        keptMapsBenchWait(again);
        const double fullSeconds = clock.nsecsElapsed() * 1e-9;
        const double cpu = processSeconds() - cpu1;
        state.SetIterationTime(fullSeconds);
        bestCoarse = std::min(bestCoarse, coarseSeconds);
        bestFull = std::min(bestFull, fullSeconds);
        bestCpu = std::min(bestCpu, cpu);
        ceiling.sample();
    }
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    state.counters["coarse_ms"] = bestCoarse * 1e3;
    state.counters["full_ms"] = bestFull * 1e3;
    state.counters["move_cpu_s"] = bestCpu;
    state.counters["first_ns_per_element"] = bestPerElement * 1e9;
    state.counters["machine_ceiling"] = ceiling.best();
    std::printf("broadband move of one of 50 lines, %s: coarse map %.1f ms, full map %.1f ms, %.2f CPU-s "
                "(first map %.2f ns per element); %d threads, this machine's ceiling now %.2fx\n",
                keep ? "kept parts" : "nothing kept", bestCoarse * 1e3, bestFull * 1e3, bestCpu,
                bestPerElement * 1e9, threads, ceiling.best());
}
BENCHMARK(BM_KeptMapsBroadbandMoveOfOneOf50Lines_AllCores)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

HALCYRA_BENCH_MAIN()
