// The SPL map of a 146-piston line array with air absorption over the 241
// broadband frequencies (1/24 octave, 20 Hz to 20 kHz) at 2000 points: the time
// per piston, frequency and point on one thread beside a NumPy model of the same
// physics run here with the same inputs (the anchor), the rate on all cores
// against one thread beside the machine's parallel ceiling measured in the same
// run, and the achieved floating-point rate beside the peak of fused
// multiply-adds in the widest lanes the map uses, measured in the same run on
// one core and on every core at once. Beside it, a narrow band's map of 250
// measured radiators as the show-scale venue maps it, on one thread against
// the same kernel (goal within 2x per point x frequency x radiator).
//
// The operation count is the one the map's lanes really perform (see
// MapOperations below): counted from the lane code, with the directivity's
// data-dependent forms and the padded tail lanes taken from this scene.
//
// The machine is shared: other processes compete for the cores, so wall-clock
// rates on all cores are judged against the ceiling measured in the same run;
// the one-thread figures use the thread's CPU time.
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/pistonwaves.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/acoustics/splmap.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <immintrin.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "measuredlines.h"
#include "parallelceiling.h"
#include "threadtime.h"
#include "benchmain.h"
#include "support/pythonoracle.h"

namespace {

constexpr int kPistons = 146;
constexpr int kBands = 241;
constexpr int kPoints = 2000;
// The NumPy model evaluates a subset of the points (the cost per element is
// what is compared); its levels are checked against the program's.
constexpr int kModelPoints = 100;
constexpr double kRadius = 0.04;

struct PistonPose
{
    Pxa::Point position;
    double theta;
};

// The array: 146 pistons 5 cm apart in a vertical column with a slight curve.
std::vector<PistonPose> arrayPoses()
{
    std::vector<PistonPose> poses;
    for (int i = 0; i < kPistons; ++i) {
        const double z = 0.05 * i;
        poses.push_back({{0.002 * i * i / kPistons, 0.0, 2.0 + z}, -0.002 * i});
    }
    return poses;
}

// Listening points on a slanted plane in front of the array.
std::vector<Pxa::Point> mapPoints()
{
    std::vector<Pxa::Point> points;
    for (int i = 0; i < kPoints; ++i) {
        const int row = i / 50, col = i % 50;
        points.push_back({2.0 + 1.0 * row, -25.0 + 1.0 * col, 1.2 + 0.05 * row});
    }
    return points;
}

struct Scene
{
    Scene() : band(makeSystem(), Pxa::FractionalOctaveBands(kBands, -136, 24)), points(mapPoints()) {}

    static Pxa::AudioSystem makeSystem()
    {
        Pxa::AudioSystem system;
        system.environment()->airAbsorption = true;
        system.environment()->setHumidity(50.0);
        std::vector<Pxa::CompositeRadiatorPtr> radiators;
        for (const PistonPose &pose : arrayPoses()) {
            auto piston = std::make_unique<Pxa::PistonRadiator>(kRadius);
            piston->setPlacement(Pxa::Placement(pose.theta, 0.0, 0.0, pose.position, false));
            auto composite = std::make_shared<Pxa::CompositeRadiator>();
            composite->addRadiator(std::move(piston));
            radiators.push_back(composite);
        }
        system.addSpeaker(Pxa::AudioSystem::Speaker(radiators));
        return system;
    }

    Pxa::PrecomputedBandAudioSystem band;
    std::vector<Pxa::Point> points;
};

const Scene &scene()
{
    static const Scene s;
    return s;
}

struct ModelResult
{
    double ns = 0.0;
    double largestLevelDifference = 0.0;
    QString error;
};

// Runs the NumPy model once per process with the scene's inputs.
const ModelResult &numpyModel()
{
    static const ModelResult result = [] {
        ModelResult r;
        const Scene &s = scene();
        QJsonArray pistons, points, omegas;
        for (const PistonPose &pose : arrayPoses())
            pistons.append(QJsonObject{{"position", QJsonArray{pose.position.x, pose.position.y, pose.position.z}},
                                       {"theta", pose.theta}, {"phi", 0.0}, {"psi", 0.0}});
        for (int i = 0; i < kModelPoints; ++i) {
            const Pxa::Point &p = s.points[std::size_t(i * (kPoints / kModelPoints))];
            points.append(QJsonArray{p.x, p.y, p.z});
        }
        for (double w : s.band.bands().frequencies)
            omegas.append(w);
        const QJsonObject input{{"radius", kRadius}, {"temperature", 20.0}, {"humidity", 50.0},
                                {"omegas", omegas}, {"pistons", pistons}, {"points", points}};
        const HalcyraTest::PythonOracleOutput run =
            HalcyraTest::runPythonOracle(QStringLiteral(ACOUSTICS_BENCH_DIR "/spl_model.py"),
                                         QJsonDocument(input), {}, 600000);
        if (!run.error.isEmpty()) {
            r.error = run.error;
            return r;
        }
        const QJsonObject out = run.json.object();
        r.ns = out.value("ns").toDouble();
        const QJsonArray levels = out.value("levels").toArray();
        for (int i = 0; i < levels.size(); ++i) {
            const double ours = s.band.splAt(s.points[std::size_t(i * (kPoints / kModelPoints))]);
            r.largestLevelDifference = std::max(r.largestLevelDifference, std::abs(ours - levels[i].toDouble()));
        }
        return r;
    }();
    return result;
}

// The floating-point operations one piston, frequency and point of the map
// cost, counted from the lanes' code (lib/pxa/acoustics/pistonwaves.cpp) per
// lane: additions, subtractions, multiplications, divisions and square roots
// count 1, a fused multiply-add 2 (as the peak below counts it); comparisons,
// selections, sign flips and integer and bit operations 0. A polynomial of N
// coefficients is N - 1 fused multiply-adds.
//   always, per lane: k a s 1; the directivity's first form on (0, 4] 30 (w^2 1,
//   the factor around the first zero 4, P1 12, Q1 10, 2 f P / Q 3); the air's
//   attenuation 39 (rate r 1, the exponential 37, 0.05 e 1); u strength D / r 3;
//   the phase pi/2 - k r 2; sine and cosine 41; the real and imaginary parts 2.
//   The second form on (4, 8], in every lane of a vector where one lane needs
//   it: 36 (w^2 1, factor 4, P2 14, Q2 14, 3). The Hankel form above 8, likewise:
//   101 (8 / w 1, y^2 1, QC 12, QS 12, PC 10, PS 10, sine and cosine 41, the
//   numerator 8, the denominator with its square root 4, 2 n / d 2).
//   Per element, the weighted sum into the speaker's pressure: 12 (the
//   composite's scale 4, the complex product 6, the sum 2).
// Each point and piston evaluates the frequencies in whole vectors: the tail
// vector's padded lanes are performed too. Which vectors take the second and
// third forms depends on k a s, so the count follows this scene's geometry
// exactly as the lanes see it. The per-point and per-piston geometry (a few
// tens of operations over 241 frequencies) is left out.
// Checked against the machine code (this machine's processor counters are not
// available to perf): GCC's 8-lane atPoints8, which inlines the lanes once,
// holds 94 fused multiply-adds and 66 other vector additions, subtractions,
// multiplications and divisions, 254 operations, and one scalar square root
// in a loop over the lanes: 118 + 36 + 101 = 255. The weighted sum's 8-lane
// loop holds 6 vector operations per 4 values: 12 each.
constexpr double kOpsAlways = 118.0;
constexpr double kOpsSecondForm = 36.0;
constexpr double kOpsHankelForm = 101.0;
constexpr double kOpsWeightedSum = 12.0;

struct MapOperations
{
    int width = 0;
    double perElement = 0.0;       // performed operations per piston, frequency and point
    double secondShare = 0.0;      // share of vectors that take the second form
    double hankelShare = 0.0;      // share of vectors that take the Hankel form
    double paddedLaneShare = 0.0;  // padded lanes over all lanes
};

const MapOperations &mapOperations()
{
    static const MapOperations ops = [] {
        MapOperations o;
        const Scene &s = scene();
        o.width = Pxa::pistonLaneWidths().back();
        const Pxa::AudioSystem &system = s.band.system();
        const double c = system.environment()->speedOfSound();
        const std::vector<double> &omegas = s.band.bands().frequencies;
        const std::size_t n = omegas.size();
        const std::size_t vectorsPerRun = (n + std::size_t(o.width) - 1) / std::size_t(o.width);
        std::vector<double> ka(vectorsPerRun * std::size_t(o.width), 0.0);
        for (std::size_t i = 0; i < n; ++i)
            ka[i] = omegas[i] / c * kRadius;
        const Pxa::AudioSystem::Speaker &speaker = system.speakers().front();
        double vectors = 0.0, second = 0.0, hankel = 0.0;
        for (const Pxa::Point &point : s.points) {
            const Pxa::Point inSpeaker = speaker.placement().toLocal(point);
            for (const Pxa::CompositeRadiatorPtr &composite : speaker.radiators()) {
                const Pxa::Radiator &piston = *composite->radiators().front();
                const Pxa::Point local = piston.placement().toLocal(composite->placement().toLocal(inSpeaker));
                double r = 0.0, sine = 0.0;
                Pxa::PistonRadiator::distanceAndSine(local, &r, &sine);
                for (std::size_t v = 0; v < vectorsPerRun; ++v) {
                    bool inSecond = false, inHankel = false;
                    for (int lane = 0; lane < o.width; ++lane) {
                        const double w = ka[v * std::size_t(o.width) + std::size_t(lane)] * sine;
                        inSecond = inSecond || (w > 4.0 && w <= 8.0);
                        inHankel = inHankel || w > 8.0;
                    }
                    vectors += 1.0;
                    second += inSecond ? 1.0 : 0.0;
                    hankel += inHankel ? 1.0 : 0.0;
                }
            }
        }
        const double lanes = vectors * o.width;
        const double elements = double(s.points.size()) * double(speaker.radiators().size()) * double(n);
        const double laneOps = lanes * kOpsAlways + o.width * (second * kOpsSecondForm + hankel * kOpsHankelForm);
        o.perElement = laneOps / elements + kOpsWeightedSum;
        o.secondShare = second / vectors;
        o.hankelShare = hankel / vectors;
        o.paddedLaneShare = 1.0 - elements / lanes;
        return o;
    }();
    return ops;
}

// Peak double-precision rate: independent chains of fused multiply-adds in
// the map's widest lanes (2 operations per lane each), sixteen of them, more
// than the processor's multiply-add units times their latency hold in flight.
// Each returns the operations performed; the caller times them.
constexpr int kFmaChains = 16;

__attribute__((target("avx512f,fma"))) double fmaOperations8(long rounds)
{
    __m512d acc[kFmaChains];
    for (int i = 0; i < kFmaChains; ++i)
        acc[i] = _mm512_set1_pd(1.0 + 1e-3 * i);
    const __m512d m = _mm512_set1_pd(0.999999999);
    const __m512d a = _mm512_set1_pd(1e-9);
    for (long k = 0; k < rounds; ++k) {
#pragma GCC unroll 16
        for (int i = 0; i < kFmaChains; ++i)
            acc[i] = _mm512_fmadd_pd(acc[i], m, a);
    }
    __m512d sum = acc[0];
    for (int i = 1; i < kFmaChains; ++i)
        sum = _mm512_add_pd(sum, acc[i]);
    benchmark::DoNotOptimize(_mm512_reduce_add_pd(sum));
    return double(rounds) * kFmaChains * 8 * 2;
}

__attribute__((target("avx2,fma"))) double fmaOperations4(long rounds)
{
    __m256d acc[kFmaChains];
    for (int i = 0; i < kFmaChains; ++i)
        acc[i] = _mm256_set1_pd(1.0 + 1e-3 * i);
    const __m256d m = _mm256_set1_pd(0.999999999);
    const __m256d a = _mm256_set1_pd(1e-9);
    for (long k = 0; k < rounds; ++k) {
#pragma GCC unroll 16
        for (int i = 0; i < kFmaChains; ++i)
            acc[i] = _mm256_fmadd_pd(acc[i], m, a);
    }
    __m256d sum = acc[0];
    for (int i = 1; i < kFmaChains; ++i)
        sum = _mm256_add_pd(sum, acc[i]);
    alignas(32) double v[4];
    _mm256_store_pd(v, sum);
    benchmark::DoNotOptimize(v[0] + v[1] + v[2] + v[3]);
    return double(rounds) * kFmaChains * 4 * 2;
}

double fmaOperations(int width, long rounds)
{
    return width >= 8 ? fmaOperations8(rounds) : fmaOperations4(rounds);
}

constexpr long kPeakRounds = 10000000;

// One core's peak in the map's widest lanes, in GFLOP/s of the thread's CPU
// time.
double onePeakGflops(int width)
{
    const double t0 = threadSeconds();
    const double ops = fmaOperations(width, kPeakRounds);
    return ops / (threadSeconds() - t0) * 1e-9;
}

// Every core at once: the operations of one chain run per thread over the
// wall-clock time until the last one ends (what the machine gives now).
double allCoresPeakGflops(unsigned cores, int width)
{
    std::vector<double> ops(cores, 0.0);
    std::vector<std::thread> threads;
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned c = 0; c < cores; ++c)
        threads.emplace_back([&ops, c, width] { ops[c] = fmaOperations(width, kPeakRounds); });
    for (std::thread &t : threads)
        t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double sum = 0.0;
    for (double o : ops)
        sum += o;
    return sum / wall * 1e-9;
}

void BM_SplMap146Pistons241Bands2000Points_OneThread(benchmark::State &state)
{
    const Scene &s = scene();
    const ModelResult &model = numpyModel();
    if (!model.error.isEmpty()) {
        state.SkipWithError(qPrintable(model.error));
        return;
    }
    const MapOperations &ops = mapOperations();
    const double elements = double(kPistons) * kBands * kPoints;
    // The peak is taken right before and after every map: the best of them,
    // as the machine ran at the time.
    double seconds = 0.0;
    double peak = onePeakGflops(ops.width);
    for (auto _ : state) {
        const double t0 = threadSeconds();
        std::vector<double> levels = Pxa::splMap(s.band, s.points);
        const double t = threadSeconds() - t0;
        benchmark::DoNotOptimize(levels.data());
        state.SetIterationTime(t);
        seconds += t;
        peak = std::max(peak, onePeakGflops(ops.width));
    }
    const double ns = seconds * 1e9 / (elements * double(state.iterations()));
    const double gflops = ops.perElement / ns;
    const double share = gflops / peak;
    state.counters["ns_per_element"] = ns;
    state.counters["numpy_ns"] = model.ns;
    state.counters["x_numpy"] = model.ns / ns;
    state.counters["numpy_max_dB_diff"] = model.largestLevelDifference;
    state.counters["lane_width"] = ops.width;
    state.counters["ops_per_element"] = ops.perElement;
    state.counters["gflops"] = gflops;
    state.counters["peak_gflops"] = peak;
    state.counters["share_of_peak"] = share;
    std::printf("SPL map, one thread: %.2f ns per piston x frequency x point; NumPy model %.2f ns: %.1fx "
                "(levels agree within %.2g dB)\n",
                ns, model.ns, model.ns / ns, model.largestLevelDifference);
    std::printf("  %d-lane kernel, %.1f operations performed per element (second J1 form in %.1f %% of vectors, "
                "Hankel form in %.1f %%, %.1f %% padded lanes): %.2f GFLOP/s against a one-core %d-lane FMA peak "
                "of %.2f: %.2f of peak (goal >= 0.25: %s)\n",
                ops.width, ops.perElement, 100.0 * ops.secondShare, 100.0 * ops.hankelShare,
                100.0 * ops.paddedLaneShare, gflops, ops.width, peak, share, share >= 0.25 ? "met" : "NOT met");
}
BENCHMARK(BM_SplMap146Pistons241Bands2000Points_OneThread)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One thread against all cores in the same iteration, both in wall-clock time,
// beside the machine's ceiling for as many equal tasks of the same grain and
// the peak of fused multiply-adds on every core, both measured right after.
void BM_SplMap146Pistons241Bands2000Points_AllCores(benchmark::State &state)
{
    const Scene &s = scene();
    const MapOperations &ops = mapOperations();
    // The cores this process may use (taskset or a container may leave it fewer).
    const unsigned cores = unsigned(usableCores());
    double single = 0.0, all = 0.0;
    // The ceiling for one task per core of the map's grain, sampled after each
    // iteration (the grain from the first one's single thread).
    std::optional<InterleavedCeiling> ceiling;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<double> one = Pxa::splMap(s.band, s.points);
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<std::vector<double>> parts(cores);
        std::vector<std::thread> threads;
        const std::size_t per = (s.points.size() + cores - 1) / cores;
        for (unsigned c = 0; c < cores; ++c) {
            const std::size_t first = std::min(s.points.size(), c * per);
            const std::size_t last = std::min(s.points.size(), first + per);
            threads.emplace_back([&, c, first, last] {
                parts[c] = Pxa::splMap(s.band, s.points.data() + first, s.points.data() + last);
            });
        }
        for (std::thread &t : threads)
            t.join();
        const auto t2 = std::chrono::steady_clock::now();
        single += std::chrono::duration<double>(t1 - t0).count();
        const double a = std::chrono::duration<double>(t2 - t1).count();
        all += a;
        state.SetIterationTime(a);
        benchmark::DoNotOptimize(one.data());
        if (!ceiling)
            ceiling.emplace(QVector<double>(int(cores), std::chrono::duration<double>(t1 - t0).count() / cores));
        ceiling->sample();
    }
    const double speedUp = single / all;
    const double elements = double(kPistons) * kBands * kPoints * double(state.iterations());
    const double gflops = ops.perElement * elements / all * 1e-9;
    const double peak = allCoresPeakGflops(cores, ops.width);
    // The hardware's all-core peak: one core's peak in its own CPU time (what
    // the core gives while it runs) times the usable cores, apart from what
    // the machine gave every core at once in wall time just now.
    const double hardwarePeak = onePeakGflops(ops.width) * double(cores);
    state.counters["cores"] = cores;
    state.counters["gflops"] = gflops;
    state.counters["all_cores_peak_gflops"] = peak;
    state.counters["hardware_peak_gflops"] = hardwarePeak;
    reportAgainstCeiling(state, "SPL map on all cores", speedUp, ceiling ? ceiling->best() : 0.0);
    std::printf("  %.2f GFLOP/s on %u usable cores against a %d-lane FMA peak of %.2f on all cores at once (the "
                "machine now): %.2f of it; the hardware's all-core peak (one core's x %u) %.2f: %.2f of it\n",
                gflops, cores, ops.width, peak, gflops / peak, cores, hardwarePeak, gflops / hardwarePeak);
}
BENCHMARK(BM_SplMap146Pistons241Bands2000Points_AllCores)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The kernel's thread CPU seconds per element: 146 pistons, 241 frequencies,
// 400 of the scene's points.
double kernelRound()
{
    const Scene &s = scene();
    const std::vector<Pxa::Point> points(s.points.begin(), s.points.begin() + 400);
    const double t0 = threadSeconds();
    benchmark::DoNotOptimize(Pxa::splMap(s.band, points));
    return (threadSeconds() - t0) / (double(kPistons) * kBands * double(points.size()));
}

// The map of the measured radiators over a square raster of `side` x `side`
// points (dx, dy metres apart) of the audience area in a band, on one
// thread, against the SPL kernel (best rounds), printed after `what`.
void measuredMapRounds(benchmark::State &state, const std::string &what, bool demoGrid, int side, double dx,
                       double dy, const Pxa::FractionalOctaveBands &band, bool pointLanes)
{
    const Pxa::AudioSystem system = benchDemoLines(benchLineMeasurement(demoGrid));
    std::vector<Pxa::Point> points;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            points.push_back({-24.0 + dx * c, 10.0 + dy * r, 1.2});
    const double elements = double(points.size()) * double(band.frequencies.size()) * 250.0;
    double best = 1e9, kernel = kernelRound();
    for (auto _ : state) {
        const double t0 = threadSeconds();
        const Pxa::PrecomputedBandAudioSystem form(system, band, pointLanes);
        std::vector<double> levels = Pxa::splMap(form, points);
        const double t = threadSeconds() - t0;
        benchmark::DoNotOptimize(levels.data());
        state.SetIterationTime(t);
        best = std::min(best, t / elements);
        kernel = std::min(kernel, kernelRound());
    }
    state.counters["ns_per_element"] = best * 1e9;
    state.counters["kernel_ns"] = kernel * 1e9;
    state.counters["x_kernel"] = best / kernel;
    std::printf("%s, one thread: %.2f ns per point x frequency x radiator, SPL kernel %.2f ns: %.2fx (goal within "
                "2x: %s)\n",
                what.c_str(), best * 1e9, kernel * 1e9, best / kernel, best <= 2.0 * kernel ? "met" : "NOT met");
}

// A narrow band's map of measured radiators, as the show-scale venue maps it:
// 50 line systems of five boxes (250 composites of one measured member each,
// the demo definition's layout: two rows of 25 systems 8 m up facing the
// audience, boxes 0.4 m apart splayed by 2 degrees) in a 1/12-octave band
// (3 frequencies) with air absorption, over a 100 x 100 raster of an
// audience area, on one thread. The measurement is the demo definition's
// grid (quarter symmetry, azimuth rows 30 degrees and polar angles 90
// degrees apart, so that neighbouring points share a cell), or a full balloon
// of 5 degree steps (neighbouring points often in different cells). Thread
// CPU time per (point x frequency x radiator) beside the SPL kernel's own
// (146 pistons at 241 frequencies, one thread, best of rounds interleaved
// with the map's; goal within 2x).
void BM_SplMapNarrowBand250MeasuredRadiators_OneThread(benchmark::State &state)
{
    const bool demoGrid = state.range(0) == 0;
    measuredMapRounds(state, std::string("narrow-band map, ") + (demoGrid ? "demo" : "5 degree") + " grid", demoGrid,
                      100, 0.48, 0.3, Pxa::FractionalOctaveBands(3, -1, 24), true);
}
BENCHMARK(BM_SplMapNarrowBand250MeasuredRadiators_OneThread)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same radiators' broadband map (241 frequencies, 22 Hz to 22 kHz) over
// a 40 x 40 raster of the area, demo grid, one thread: the measured members
// in lanes across the points (argument 0) or point by point in lanes across
// the frequencies (1).
void BM_SplMapBroadband250MeasuredRadiators_OneThread(benchmark::State &state)
{
    const bool pointLanes = state.range(0) == 0;
    measuredMapRounds(state,
                      std::string("broadband map, demo grid, ") + (pointLanes ? "lanes across points" : "point by point"),
                      true, 40, 1.2, 0.75, Pxa::FractionalOctaveBands(241, -132, 24), pointLanes);
}
BENCHMARK(BM_SplMapBroadband250MeasuredRadiators_OneThread)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_FmaPeakOneCore(benchmark::State &state)
{
    double g = 0.0;
    for (auto _ : state)
        g = onePeakGflops(mapOperations().width);
    state.counters["lane_width"] = mapOperations().width;
    state.counters["gflops"] = g;
}
BENCHMARK(BM_FmaPeakOneCore)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

HALCYRA_BENCH_MAIN()
