// The complex transfer of a beam-steering array: 16 channels, each one
// piston, to 10,000 points at 241 frequencies, one frequency at a time as the
// optimiser asks for it. The NumPy model of the same pistons runs in the same
// process run and its time per element is the anchor; its transfer at the
// first frequency is compared with the program's. On all cores the speed-up
// over one thread is printed beside the machine's ceilings measured in the
// same run (goal: a ratio of at least 0.9).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

#include <sys/resource.h>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "parallelceiling.h"
#include "threadtime.h"
#include "benchmain.h"
#include "support/pythonoracle.h"

namespace {

constexpr int kBeamChannels = 16;
constexpr int kBeamPoints = 10000;
constexpr int kBeamFrequencies = 241;
constexpr int kBeamCheckPoints = 20;
constexpr double kBeamRadius = 0.04;

struct BeamScene
{
    Pxl::BeamsteeringArrayPtr array;
    std::vector<Pxa::Point> points;
    std::vector<double> frequencies;
    double c = 343.0;
};

const BeamScene &beamScene()
{
    static const BeamScene scene = [] {
        BeamScene s;
        std::vector<Pxa::CompositeRadiatorPtr> radiators;
        std::vector<Pxl::BeamsteeringArray::Channel> channels;
        for (int k = 0; k < kBeamChannels; ++k) {
            auto composite = std::make_shared<Pxa::CompositeRadiator>();
            auto piston = std::make_unique<Pxa::PistonRadiator>(kBeamRadius);
            piston->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, 4.0 + 0.1 * k}, false));
            composite->addRadiator(std::move(piston));
            radiators.push_back(composite);
            channels.push_back({std::make_shared<Pxl::ChannelFilterStack>(), false, false});
        }
        Pxa::AudioSystem::Speaker speaker(radiators);
        Pxa::AudioSystem system;
        system.addSpeaker(speaker);
        s.c = radiators.front()->environment()->speedOfSound();
        s.array = std::make_shared<Pxl::BeamsteeringArray>(speaker, channels);
        // A floor 5..105 m by -50..50 m at 1.2 m.
        for (int i = 0; i < kBeamPoints; ++i)
            s.points.push_back({5.0 + (i % 100), -50.0 + (i / 100), 1.2});
        // 1/24 octave from 20 Hz.
        for (int i = 0; i < kBeamFrequencies; ++i)
            s.frequencies.push_back(20.0 * std::pow(2.0, i / 24.0));
        return s;
    }();
    return scene;
}

struct BeamModel
{
    double ns = 0.0;
    double largestDifference = 0.0;
    QString error;
};

const BeamModel &beamModel()
{
    static const BeamModel model = [] {
        BeamModel m;
        const BeamScene &s = beamScene();
        QJsonArray pistons, points, frequencies;
        for (int k = 0; k < kBeamChannels; ++k)
            pistons.append(QJsonArray{0.0, 0.0, 4.0 + 0.1 * k});
        for (const Pxa::Point &p : s.points)
            points.append(QJsonArray{p.x, p.y, p.z});
        for (double f : s.frequencies)
            frequencies.append(f);
        const QJsonObject input{{"radius", kBeamRadius}, {"c", s.c},          {"frequencies", frequencies},
                                {"pistons", pistons},    {"points", points}, {"check", kBeamCheckPoints}};
        const HalcyraTest::PythonOracleOutput run =
            HalcyraTest::runPythonOracle(QStringLiteral(BEAM_BENCH_DIR "/beam_transfer_model.py"),
                                         QJsonDocument(input), {}, 600000);
        if (!run.error.isEmpty()) {
            m.error = run.error;
            return m;
        }
        const QJsonObject out = run.json.object();
        m.ns = out.value("ns").toDouble();
        Pxl::BeamsteeringArrayPtr copy = s.array->clone();
        copy->computeTransfer(s.frequencies.front(),
                              std::vector<Pxa::Point>(s.points.begin(), s.points.begin() + kBeamCheckPoints));
        const QJsonArray check = out.value("check").toArray();
        for (int j = 0; j < kBeamCheckPoints; ++j) {
            for (int i = 0; i < kBeamChannels; ++i) {
                const QJsonArray z = check[j * kBeamChannels + i].toArray();
                const std::complex<double> theirs(z[0].toDouble(), z[1].toDouble());
                const std::complex<double> ours = copy->transfer()(arma::uword(j), arma::uword(i));
                m.largestDifference = std::max(m.largestDifference, std::abs(ours - theirs) / std::abs(theirs));
            }
        }
        return m;
    }();
    return model;
}

// The array's own arithmetic as a ceiling's loop: the transfer's inner loop
// (a piston's waves at a block of points, finished in place) on one block of
// the scene's points that stays in the nearest cache, one frequency of the
// scene after another per step. It is what the transfer computes without
// moving its columns through the memory.
double pistonBlockLoop(long n)
{
    constexpr std::size_t block = 512;
    const BeamScene &s = beamScene();
    const Pxa::AudioSystem::Speaker &speaker = s.array->speaker();
    const Pxa::CompositeRadiator &composite = *speaker.radiators().front();
    const auto &piston = dynamic_cast<const Pxa::PistonRadiator &>(*composite.radiators().front());
    double r[block], invR[block], sines[block];
    std::complex<double> out[block];
    for (std::size_t j = 0; j < block; ++j) {
        const Pxa::Point &point = s.points[j * (s.points.size() / block)];
        const Pxa::Point p =
            piston.placement().toLocal(composite.placement().toLocal(speaker.placement().toLocal(point)));
        Pxa::PistonRadiator::distanceAndSine(p, &r[j], &sines[j]);
        invR[j] = 1.0 / r[j];
    }
    double sum = 0.0;
    for (long step = 0; step < n; ++step) {
        const double omega = 2.0 * M_PI * s.frequencies[std::size_t(step) % s.frequencies.size()];
        piston.responsesAtDistances(omega, r, invR, sines, block, out);
        double *values = reinterpret_cast<double *>(out);
        for (std::size_t k = 0; k < 2 * block; ++k)
            values[k] = 0.0 + values[k];
        sum += out[std::size_t(step) % block].real();
    }
    return sum;
}

long minorPageFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long threadPageFaults()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

void reportBeam(benchmark::State &state, double ns, const char *what)
{
    const BeamModel &model = beamModel();
    state.counters["ns_per_element"] = ns;
    state.counters["numpy_ns"] = model.ns;
    state.counters["x_numpy"] = model.ns / ns;
    state.counters["numpy_rel_diff"] = model.largestDifference;
    std::printf("Beam array transfer, %s: %.2f ns per channel x frequency x point; NumPy model %.2f ns: %.1fx "
                "(transfer agrees within %.2g relative)\n",
                what, ns, model.ns, model.ns / ns, model.largestDifference);
}

void BM_BeamArrayTransfer16Channels10000Points241Frequencies_OneThread(benchmark::State &state)
{
    const BeamScene &s = beamScene();
    if (!beamModel().error.isEmpty()) {
        state.SkipWithError(qPrintable(beamModel().error));
        return;
    }
    Pxl::BeamsteeringArrayPtr array = s.array->clone();
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (double f : s.frequencies) {
            array->computeTransfer(f, s.points);
            benchmark::DoNotOptimize(array->transfer().memptr());
        }
        const double t = threadSeconds() - t0;
        state.SetIterationTime(t);
        seconds += t;
    }
    const double elements = double(kBeamChannels) * kBeamPoints * kBeamFrequencies;
    reportBeam(state, seconds * 1e9 / (elements * double(state.iterations())), "one thread");
}
BENCHMARK(BM_BeamArrayTransfer16Channels10000Points241Frequencies_OneThread)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The frequencies shared among the pool's threads, each on its own copy as
// the optimiser's computations are; wall-clock time per element. The same
// frequencies one after another on this thread in the same iteration give
// the speed-up, judged against the ceiling of the plain arithmetic loop for
// tasks of the parts' shape, measured twice after each iteration. Beside it,
// in the same rounds, the ceiling of the array's own arithmetic
// (pistonBlockLoop: the transfer's inner loop on a block that stays in the
// cache): it does not judge, as the pool passed it in some runs on this
// virtual machine, so it is no upper bound for the transfer here. Printed
// as the bound that applies: the parts' own CPU time where it grew beyond
// the one thread's in the pool's best iteration, otherwise the machine's
// processors, for which the parts waited.
// Beside them the memory bound for the bytes the parts move, measured in the
// same rounds (each part writes its copy's transfer, 16 columns of 10,000
// complex values, at each of its frequencies, from the distances and sines
// of 3 x 16 x 10,000 doubles all copies share, finishing each block of
// points in place right after); it is printed but does not judge: its own
// loop takes about as long per row as the transfer's kernel (90-110 ms one
// after another against the kernel's 93-150 ms), so it measures how the
// machine shares out arithmetic rather than what the memory allows, and the
// pool beat it (ratios 1.09-1.20). The CPU time and the page faults of both
// runs are printed beside them, and per iteration the parts' CPU time in
// their own threads over the one thread's with their page faults (the first
// iteration maps the memory the later ones reuse), the share of the pool's
// span they ran, when the last one started and a part's mean wall and CPU
// time: what the parts lost waiting rather than computing.
void BM_BeamArrayTransfer16Channels10000Points241Frequencies_AllCores(benchmark::State &state)
{
    const BeamScene &s = beamScene();
    if (!beamModel().error.isEmpty()) {
        state.SkipWithError(qPrintable(beamModel().error));
        return;
    }
    // One part per core this process may use; part p takes every threads-th
    // frequency from p, so the parts hold 30 or 31 of the 241 frequencies.
    const int threads = usableCores();
    double seconds = 0.0, single = 0.0;
    // The ceilings for tasks of the parts' own lengths (the single thread's
    // time per frequency times each part's count), sampled after each
    // iteration: the arithmetic loop's and the array's own arithmetic's.
    std::optional<InterleavedCeiling> ceiling;
    std::optional<InterleavedCeiling> kernel;
    std::optional<InterleavedMemoryCeiling> memory;
    // The best iteration of each (the least disturbed by the machine's other
    // work), as the ceilings take their best rounds.
    double bestSingle = 0.0, bestPool = 0.0;
    double singleCpu = 0.0, poolCpu = 0.0;
    long singleFaults = 0, poolFaults = 0;
    // Per iteration: the parts' CPU time over the one thread's, their page
    // faults, and the share of the pool's wall time times the parts that
    // the parts ran (below 1 where they waited for a processor or started
    // late, whatever the cause).
    struct PartsRecord
    {
        double overOneThread;
        long faults;
        double running;
        // The pool's span, the last part's start, and the parts' mean wall
        // and CPU time, in ms.
        double span, lastStart, meanWall, meanCpu;
    };
    std::vector<PartsRecord> partsRecords;
    std::size_t bestPoolIteration = 0;
    for (auto _ : state) {
        const long f0 = minorPageFaults();
        const double c0 = processSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        Pxl::BeamsteeringArrayPtr one = s.array->clone();
        for (double f : s.frequencies) {
            one->computeTransfer(f, s.points);
            benchmark::DoNotOptimize(one->transfer().memptr());
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = processSeconds();
        const long f1 = minorPageFaults();
        QVector<int> parts(threads);
        std::iota(parts.begin(), parts.end(), 0);
        // Each part's CPU time and page faults in its own thread, and when
        // it started and ended after the pool was given the parts.
        std::vector<double> partCpu(size_t(threads), 0.0);
        std::vector<long> partFaults(size_t(threads), 0);
        std::vector<double> partStart(size_t(threads), 0.0), partEnd(size_t(threads), 0.0);
        QtConcurrent::blockingMap(parts, [&](int part) {
            partStart[size_t(part)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
            const long faults = threadPageFaults();
            const double cpu = threadSeconds();
            Pxl::BeamsteeringArrayPtr array = s.array->clone();
            for (size_t k = size_t(part); k < s.frequencies.size(); k += size_t(threads)) {
                array->computeTransfer(s.frequencies[k], s.points);
                benchmark::DoNotOptimize(array->transfer().memptr());
            }
            array.reset();
            partCpu[size_t(part)] = threadSeconds() - cpu;
            partFaults[size_t(part)] = threadPageFaults() - faults;
            partEnd[size_t(part)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        });
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        poolCpu += processSeconds() - c1;
        const double partsCpu = std::accumulate(partCpu.begin(), partCpu.end(), 0.0);
        const long partsFaults = std::accumulate(partFaults.begin(), partFaults.end(), 0L);
        if (partsRecords.empty())
            std::printf("  first iteration: one thread %.1f ms CPU, %ld page faults; the parts %.1f ms CPU in their "
                        "threads, %ld page faults\n",
                        (c1 - c0) * 1e3, f1 - f0, partsCpu * 1e3, partsFaults);
        double partsWall = 0.0;
        for (int p = 0; p < threads; ++p)
            partsWall += partEnd[size_t(p)] - partStart[size_t(p)];
        partsRecords.push_back({partsCpu / (c1 - c0), partsFaults, partsCpu / (double(threads) * t), t * 1e3,
                                *std::max_element(partStart.begin(), partStart.end()) * 1e3,
                                partsWall * 1e3 / threads, partsCpu * 1e3 / threads});
        poolFaults += minorPageFaults() - f1;
        singleCpu += c1 - c0;
        singleFaults += f1 - f0;
        const double oneThread = std::chrono::duration<double>(t1 - t0).count();
        single += oneThread;
        bestSingle = bestSingle > 0.0 ? std::min(bestSingle, oneThread) : oneThread;
        if (bestPool <= 0.0 || t < bestPool)
            bestPoolIteration = partsRecords.size() - 1;
        bestPool = bestPool > 0.0 ? std::min(bestPool, t) : t;
        state.SetIterationTime(t);
        seconds += t;
        if (!ceiling) {
            const double perFrequency = std::chrono::duration<double>(t1 - t0).count() / double(s.frequencies.size());
            QVector<double> tasks;
            MemoryTraffic traffic{kBeamChannels, std::size_t(kBeamPoints), 3, 2, {}};
            for (int part = 0; part < threads; ++part) {
                const std::size_t count = (s.frequencies.size() - std::size_t(part) + std::size_t(threads) - 1)
                                          / std::size_t(threads);
                tasks.push_back(perFrequency * double(count));
                traffic.passes.push_back(int(count));
            }
            ceiling.emplace(tasks);
            kernel.emplace(tasks, pistonBlockLoop);
            memory.emplace(traffic);
        }
        // The arithmetic ceilings twice per iteration: their best rounds
        // then rest on more of the machine's moments than the work's best
        // iteration does, so that a lucky iteration of the work does not
        // pass them.
        for (int round = 0; round < 2; ++round) {
            ceiling->sample();
            kernel->sample();
        }
        memory->sample();
    }
    const double elements = double(kBeamChannels) * kBeamPoints * kBeamFrequencies;
    reportBeam(state, seconds * 1e9 / (elements * double(state.iterations())), "all cores (wall clock)");
    const double n = double(state.iterations());
    const double arithmetic = ceiling ? ceiling->best() : 0.0;
    const double ownArithmetic = kernel ? kernel->best() : 0.0;
    const double bytes = memory ? memory->boundFor(bestSingle) : 0.0;
    state.counters["arithmetic_ceiling"] = arithmetic;
    state.counters["kernel_ceiling"] = ownArithmetic;
    state.counters["memory_ceiling"] = bytes;
    state.counters["memory_alone_speedup"] = memory ? memory->best() : 0.0;
    state.counters["cores"] = threads;
    std::printf("  one thread %.1f ms wall, %.1f ms CPU, %.0f page faults; the pool %.1f ms wall, %.1f ms CPU of all "
                "threads, %.0f page faults (per iteration)\n"
                "  ceilings for %d parts: the arithmetic loop %.2fx; the array's own arithmetic %.2fx; memory %.2fx (one "
                "thread's best over the parts' bytes at once, %.1f ms; one after another %.1f ms: they alone scale "
                "%.2fx)\n",
                single * 1e3 / n, singleCpu * 1e3 / n, double(singleFaults) / n, seconds * 1e3 / n, poolCpu * 1e3 / n,
                double(poolFaults) / n, threads, arithmetic, ownArithmetic, bytes,
                memory ? memory->atOnceSeconds() * 1e3 : 0.0,
                memory ? memory->sequentialSeconds() * 1e3 : 0.0, memory ? memory->best() : 0.0);
    std::printf("  best of %d interleaved iterations each: one thread %.1f ms, the pool %.1f ms\n", int(n),
                bestSingle * 1e3, bestPool * 1e3);
    std::printf("  the parts' CPU time in their threads over the one thread's, their page faults and the share of "
                "the pool's span they ran, per iteration:");
    for (const PartsRecord &r : partsRecords)
        std::printf(" %.2fx %ld %.0f %%;", r.overOneThread, r.faults, 100.0 * r.running);
    std::printf("\n  per iteration, the pool's span, its last part's start, and a part's mean wall and CPU time (ms):");
    for (const PartsRecord &r : partsRecords)
        std::printf(" %.1f, %.1f, %.1f, %.1f;", r.span, r.lastStart, r.meanWall, r.meanCpu);
    std::printf("\n");
    // The ratio to the memory bound (not judged; above 1 where the pool
    // beat it).
    const double speedUp = bestPool > 0.0 ? bestSingle / bestPool : 0.0;
    std::printf("  ratio to the memory bound %.2f\n", bytes > 0.0 ? speedUp / bytes : 0.0);
    std::printf("  ratio to the array's own arithmetic %.2f\n", ownArithmetic > 0.0 ? speedUp / ownArithmetic : 0.0);
    // What bounded the pool's best iteration: the parts' own CPU time where
    // it grew beyond the one thread's, otherwise the machine, which left
    // them waiting for processors for the rest of the span.
    if (bestPoolIteration < partsRecords.size()) {
        const PartsRecord &best = partsRecords[bestPoolIteration];
        if (best.overOneThread > 1.1)
            std::printf("  the bound that applies: the parts' own CPU time, %.2fx the one thread's\n",
                        best.overOneThread);
        else
            std::printf("  the bound that applies: the machine's processors; the parts took %.2fx the one thread's "
                        "CPU time and ran for %.0f %% of the span (the last one started after %.1f ms)\n",
                        best.overOneThread, 100.0 * best.running, best.lastStart);
    }
    reportAgainstCeiling(state, "Beam array transfer on the pool (against the arithmetic loop)", speedUp, arithmetic);
}
BENCHMARK(BM_BeamArrayTransfer16Channels10000Points241Frequencies_AllCores)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

HALCYRA_BENCH_MAIN()
