// The auto-EQ subsystem's local model-curve recomputation (8193 points, 1/3
// octave smoothing, the default target), which runs in the GUI thread after a
// parameter change, against the same function in NumPy/SciPy in the same
// run. Goals: at least 10 times the NumPy rate and under 2 ms.
#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

#include "pxl/scenario/autoeqobject.h"
#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

double autoEqNumpyMsPerCurve()
{
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(AUTOEQ_BENCH_DIR "/autoeq_model_anchor.py"),
                                     QJsonDocument(), {QStringLiteral("50")}, 600000);
    if (!run.error.isEmpty())
        return 0.0;
    return run.json.object()["ms_per_curve"].toDouble();
}

void BM_AutoEqModelCurve8193PointsThirdOctave(benchmark::State &state)
{
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    QVector<double> source(int(grid.pointCount));
    for (int k = 0; k < source.size(); ++k)
        source[k] = double(float(1.0 + 0.3 * std::sin(k * 0.01)));
    Pxa::AutoEqConfig config;
    config.logSmoothBWOctFraction = 3.0;
    double seconds = 0.0;
    size_t rounds = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const QVector<double> model = Pxl::autoEqModelCurveOrEmpty(config, source, grid);
        seconds += threadSeconds() - start;
        benchmark::DoNotOptimize(model.constData());
        ++rounds;
    }
    const double ownMs = seconds * 1e3 / double(rounds);
    state.counters["own_ms"] = ownMs;
    state.counters["goal_ms"] = 2.0;
    const double numpyMs = autoEqNumpyMsPerCurve();
    if (numpyMs > 0.0) {
        state.counters["numpy_ms"] = numpyMs;
        state.counters["x_numpy"] = numpyMs / ownMs;
    }
}

} // namespace

BENCHMARK(BM_AutoEqModelCurve8193PointsThirdOctave)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
