// Sample points of audience areas: 200 areas of each of the five shapes at 2
// points per metre, beside a NumPy program of the same rules run by the
// benchmark on the same areas ("numpy_us", "x_numpy" = NumPy's time over
// ours; the goal is at least 1). CPU time of the benchmark's thread; the
// NumPy side measures its own process time.
#include "pxl/scenario/areashape.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <random>

#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

constexpr int benchAreasPerShape = 200;
constexpr double benchDensity = 2.0;

QVector<Pxl::AreaShape> benchListenerAreas()
{
    std::mt19937 engine(6102);
    const auto uniform = [&engine](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
    QVector<Pxl::AreaShape> areas;
    for (int shape = Pxl::AreaShape::Rectangle; shape <= Pxl::AreaShape::AnnularSector; ++shape) {
        for (int i = 0; i < benchAreasPerShape; ++i) {
            Pxl::AreaShape s;
            s.shape = Pxl::AreaShape::Shape(shape);
            s.p = QPointF(uniform(-30, 30), uniform(-30, 30));
            s.phi = uniform(0, 360);
            s.z0 = uniform(0, 2);
            s.rise = uniform(0, 4);
            s.a = uniform(3, 20);
            s.b = uniform(3, 20);
            s.c = uniform(3, 20);
            if (shape == Pxl::AreaShape::Sector || shape == Pxl::AreaShape::AnnularSector)
                s.b = uniform(30, 180);
            if (shape == Pxl::AreaShape::AnnularSector)
                s.c = s.a + uniform(3, 15);
            areas.append(s);
        }
    }
    return areas;
}

// NumPy's CPU microseconds for one pass over the areas and its point count;
// 0 when the program did not run.
QPair<double, int> numpyMicroseconds(const QVector<Pxl::AreaShape> &areas)
{
    QJsonArray json;
    for (const Pxl::AreaShape &s : areas)
        json.append(QJsonObject{{"shape", int(s.shape)}, {"px", s.p.x()}, {"py", s.p.y()}, {"z0", s.z0},
                                {"phi", s.phi}, {"a", s.a}, {"b", s.b}, {"rise", s.rise}, {"c", s.c}});
    const QJsonObject request{{"density", benchDensity}, {"areas", json}, {"mode", "time"}, {"repeats", 5}};
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(LISTENER_SAMPLES_SCRIPT), QJsonDocument(request), {}, 600000);
    if (!run.error.isEmpty())
        return {0.0, 0};
    const QJsonObject out = run.json.object();
    return {out["us"].toDouble(), out["count"].toInt()};
}

void BM_ListenerAreaSamplePoints200PerShapeDensity2VsNumPy(benchmark::State &state)
{
    const QVector<Pxl::AreaShape> areas = benchListenerAreas();
    double seconds = 0.0;
    int points = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        points = 0;
        for (const Pxl::AreaShape &area : areas) {
            const QVector<QVector3D> samples = area.samplePoints(benchDensity);
            benchmark::DoNotOptimize(samples.constData());
            points += samples.size();
        }
        seconds += threadSeconds() - start;
    }
    const double ownUs = seconds * 1e6 / double(state.iterations());
    state.counters["us"] = ownUs;
    state.counters["points"] = points;
    const QPair<double, int> numpy = numpyMicroseconds(areas);
    if (numpy.first > 0.0) {
        state.counters["numpy_us"] = numpy.first;
        state.counters["numpy_points"] = numpy.second;
        state.counters["x_numpy"] = numpy.first / ownUs;
    }
}

} // namespace

BENCHMARK(BM_ListenerAreaSamplePoints200PerShapeDensity2VsNumPy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
