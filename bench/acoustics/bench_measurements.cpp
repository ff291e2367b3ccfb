// Radiation measurements: sampling a full dat balloon of 5 degree steps and
// 242 bands at the 241 broadband frequencies for 10,000 directions, beside
// SciPy's RegularGridInterpolator on the same grid and directions in the same
// run ("scipy_us", "x_scipy"); reading a 5 MB dat file beside one read of the
// same bytes into a float buffer ("anchor_us", "x_anchor"). CPU time of the
// benchmark's thread.
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/dsp/fractionaloctavebands.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

// Random but repeatable bytes stand in for a measurement file, and both benchmarks build their dat
// object from them through an in-memory stream, so no disk access is timed. The sampling benchmark
// builds its object once, before the clock starts, and times only the lookups; the reading
// benchmark builds a new one in each iteration because construction is part of what it measures.
// Both add up thread time themselves and publish the results as counters.
constexpr int benchBands = 242;
constexpr int benchDirections = 10000;

std::string benchDatBytes()
{
    // 5 degree steps give 360 / 5 = 72 by 180 / 5 + 1 = 37 directions. With 242 bands and two
    // floats per value that is 1,289,376 floats, or 5,157,504 bytes.
    const size_t values = size_t(72) * 37 * benchBands;
    std::vector<float> data(values * 2);
    // The fixed seed makes every call return the same bytes within a run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(0.1f, 10.0f);
    for (float &v : data)
        v = level(random);
    std::string bytes(data.size() * sizeof(float), '\0');
    std::memcpy(&bytes[0], data.data(), bytes.size());
    return bytes;
}

Pxa::FractionalOctaveBands benchFileBands()
{
    return Pxa::FractionalOctaveBands(benchBands, -133, 24);
}

double scipyMicrosecondsPerDirection()
{
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(ACOUSTICS_BENCH_DIR "/measurement_anchor.py"),
                                     QJsonDocument(), {QString::number(benchDirections)}, 600000);
    if (!run.error.isEmpty())
        return 0.0;
    return run.json.object()["us_per_direction"].toDouble();
}

void BM_DatBalloonSampleBands241At10000Directions(benchmark::State &state)
{
    const Pxa::RadiatorMeasurementDat dat(Pxa::MeasurementSymmetry::Full,
                                          std::make_unique<std::istringstream>(benchDatBytes()), 5, 5, 1.0,
                                          benchFileBands(), 0.0);
    const Pxa::FractionalOctaveBands broadband(241, -132, 24);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::pair<float, float>> directions(benchDirections);
    // The first angle spans 0 to pi, the second -pi to pi; a draw of 0.25 for the second gives -pi
    // / 2.
    for (auto &d : directions)
        d = {unit(random) * float(M_PI), unit(random) * 2.0f * float(M_PI) - float(M_PI)};
    double seconds = 0.0;
    size_t rounds = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        for (const auto &d : directions) {
            auto samples = dat.sampleBands(broadband, d.first, d.second);
            benchmark::DoNotOptimize(samples.magnitudes.data());
        }
        seconds += threadSeconds() - start;
        ++rounds;
    }
    // Three rounds make 30,000 lookups, so 0.3 s in total would be 10 us each.
    const double ownUs = seconds * 1e6 / double(rounds * directions.size());
    state.counters["us_per_direction"] = ownUs;
    const double scipyUs = scipyMicrosecondsPerDirection();
    if (scipyUs > 0.0) {
        state.counters["scipy_us"] = scipyUs;
        // Above 1 means this sampler is faster, the opposite sense to x_anchor below, where above
        // 1 means slower than the plain read.
        state.counters["x_scipy"] = scipyUs / ownUs;
    }
}

void BM_DatRead5MB(benchmark::State &state)
{
    const std::string bytes = benchDatBytes();
    double own = 0.0;
    double anchor = 0.0;
    for (auto _ : state) {
        double start = threadSeconds();
        Pxa::RadiatorMeasurementDat dat(Pxa::MeasurementSymmetry::Full, std::make_unique<std::istringstream>(bytes), 5,
                                        5, 1.0, benchFileBands(), 0.001);
        benchmark::DoNotOptimize(dat.magnitudeAt(1, 1, 1));
        own += threadSeconds() - start;

        // Copying the bytes into a stream is timed here as it is above, so that cost falls on both
        // sides of the ratio.
        start = threadSeconds();
        std::istringstream in(bytes);
        std::vector<float> buffer(bytes.size() / sizeof(float));
        in.read(reinterpret_cast<char *>(buffer.data()), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(buffer.data());
        anchor += threadSeconds() - start;
    }
    state.counters["anchor_us"] = anchor * 1e6 / double(state.iterations());
    state.counters["x_anchor"] = own / anchor;
}

} // namespace

BENCHMARK(BM_DatBalloonSampleBands241At10000Directions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DatRead5MB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
