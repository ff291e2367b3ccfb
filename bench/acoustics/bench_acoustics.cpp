// The SPL map of a 146-piston line array with air absorption over the 241
// broadband frequencies (1/24 octave, 20 Hz to 20 kHz) at 2000 points: the time
// per piston, frequency and point on one thread beside a NumPy model of the same
// physics run here with the same inputs (the anchor), the rate on all cores
// against one thread, and the achieved floating-point rate beside the peak of an
// FMA kernel measured in the same run.
//
// Operation count of one piston, frequency and point (the documented count the
// GFLOP/s figure uses): the piston's J1 directivity (Boost's rational
// approximations: about 30 operations on average over the arguments of this
// scene), the attenuation exponent (12), the exponential (about 20), sine and
// cosine of the phase (about 40 together), the wave and drive factors (10) and
// the complex multiply-add into the sum (8): 120 operations.
//
// The machine is shared: other processes compete for the cores, so wall-clock
// rates on all cores understate the scaling; the one-thread figures use the
// thread's CPU time.
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/radiatorenvironment.h"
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
#include <thread>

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
constexpr double kOpsPerElement = 120.0;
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

// Peak double-precision rate of one core: ten independent chains of 4-wide
// fused multiply-adds (2 operations per lane each).
__attribute__((target("avx2,fma"))) double fmaPeakGflops()
{
    __m256d acc[10];
    for (int i = 0; i < 10; ++i)
        acc[i] = _mm256_set1_pd(1.0 + 1e-3 * i);
    const __m256d m = _mm256_set1_pd(0.999999999);
    const __m256d a = _mm256_set1_pd(1e-9);
    const long rounds = 20000000;
    const double t0 = threadSeconds();
    for (long k = 0; k < rounds; ++k) {
        for (int i = 0; i < 10; ++i)
            acc[i] = _mm256_fmadd_pd(acc[i], m, a);
    }
    const double t = threadSeconds() - t0;
    double sink = 0.0;
    for (int i = 0; i < 10; ++i) {
        alignas(32) double v[4];
        _mm256_store_pd(v, acc[i]);
        sink += v[0] + v[1] + v[2] + v[3];
    }
    benchmark::DoNotOptimize(sink);
    return double(rounds) * 10 * 4 * 2 / t * 1e-9;
}

double peakGflops()
{
    static const double peak = [] {
        double best = 0.0;
        for (int i = 0; i < 3; ++i)
            best = std::max(best, fmaPeakGflops());
        return best;
    }();
    return peak;
}

void BM_SplMap146Pistons241Bands2000Points_OneThread(benchmark::State &state)
{
    const Scene &s = scene();
    const ModelResult &model = numpyModel();
    if (!model.error.isEmpty()) {
        state.SkipWithError(qPrintable(model.error));
        return;
    }
    const double elements = double(kPistons) * kBands * kPoints;
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        std::vector<double> levels = Pxa::splMap(s.band, s.points);
        const double t = threadSeconds() - t0;
        benchmark::DoNotOptimize(levels.data());
        state.SetIterationTime(t);
        seconds += t;
    }
    const double ns = seconds * 1e9 / (elements * double(state.iterations()));
    const double gflops = kOpsPerElement / ns;
    state.counters["ns_per_element"] = ns;
    state.counters["numpy_ns"] = model.ns;
    state.counters["x_numpy"] = model.ns / ns;
    state.counters["numpy_max_dB_diff"] = model.largestLevelDifference;
    state.counters["gflops"] = gflops;
    state.counters["peak_gflops"] = peakGflops();
    state.counters["pct_of_peak"] = 100.0 * gflops / peakGflops();
    std::printf("SPL map, one thread: %.2f ns per piston x frequency x point; NumPy model %.2f ns: %.1fx "
                "(levels agree within %.2g dB); %.2f GFLOP/s of %.2f peak (%.1f %%)\n",
                ns, model.ns, model.ns / ns, model.largestLevelDifference, gflops, peakGflops(),
                100.0 * gflops / peakGflops());
}
BENCHMARK(BM_SplMap146Pistons241Bands2000Points_OneThread)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// One thread against all cores in the same iteration, both in wall-clock time.
void BM_SplMap146Pistons241Bands2000Points_AllCores(benchmark::State &state)
{
    const Scene &s = scene();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    double ratio = 0.0;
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
        const double single = std::chrono::duration<double>(t1 - t0).count();
        const double all = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(all);
        ratio = single / all;
        benchmark::DoNotOptimize(one.data());
    }
    state.counters["cores"] = cores;
    state.counters["x_one_thread"] = ratio;
    std::printf("SPL map on %u threads: %.2fx the one-thread rate (wall clock, shared machine)\n", cores, ratio);
}
BENCHMARK(BM_SplMap146Pistons241Bands2000Points_AllCores)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FmaPeakOneCore(benchmark::State &state)
{
    double g = 0.0;
    for (auto _ : state)
        g = fmaPeakGflops();
    state.counters["gflops"] = g;
}
BENCHMARK(BM_FmaPeakOneCore)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

HALCYRA_BENCH_MAIN()
