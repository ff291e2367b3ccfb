// The computations of the beam-steering views on a 16-channel array with
// 512-tap beam FIRs: the directivity refresh (181 angles x 300 frequencies,
// with the axis reference and the normalisation) and the side view's map of
// 150 x 50 points in a 1/12-octave band (three frequencies each, relative to
// the axis level). Both as the views run them: the directivity blocking the
// calling thread while the pool shares the points, the map through its
// future. The NumPy model of the same pistons and FIRs (taps through
// numpy.fft.rfft) runs in the same process run; its CPU time is the anchor,
// and its values are compared with the program's.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/tables/din.h"
#include "pxl/scenario/beamdirectivity.h"
#include "pxl/scenario/beamrelativespl.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "support/beamarrayrig.h"
#include "threadtime.h"
#include "benchmain.h"
#include "support/pythonoracle.h"

namespace {

// The array and the model's pistons are both built from this count and the radius below, so a
// change here reaches both sides of the comparison.
constexpr int kViewChannels = 16;
constexpr double kViewRadius = 0.04;

// One fixed input for both views. The taps are kept beside the array because the model needs them
// as plain numbers, while the program computes with the array itself.
struct ViewScene
{
    Pxl::BeamsteeringArrayPtr array;
    std::vector<arma::fvec> taps;
    std::vector<Pxa::Point> circle;
    Pxa::Point axis;
    QVector<QVector3D> map;
    QVector<double> band;
};

// The scene is built on the first call and is read-only afterwards, so the timed runs and the
// model work from the same points, taps and frequencies.
const ViewScene &viewScene()
{
    static const ViewScene scene = [] {
        ViewScene s;
        s.array = HalcyraTest::makeLineArray(kViewChannels, 0.1, 4.0, kViewRadius);
        s.taps = HalcyraTest::installBeamFirs(*s.array, 0.6);
        const Pxa::Point c = s.array->mapToScenario(s.array->defaultCentre());
        // The circle and the axis point share centre, radius and aim; the axis is simply angle 0.
        // If one changed without the other, the normalisation would refer to a level from a
        // different distance or direction.
        for (double angle : Pxl::BeamDirectivity::angles(1.0))
            s.circle.push_back(Pxl::BeamDirectivity::circlePoint(c, 1000.0, s.array->horizontalAim(), angle));
        s.axis = Pxl::BeamDirectivity::circlePoint(c, 1000.0, s.array->horizontalAim(), 0.0);
        // A section of 30 x 10 m from 1 m behind the array, cell centres.
        for (int k = 0; k < 150 * 50; ++k)
            s.map.append(QVector3D(float((k % 150 + 0.5) * 30.0 / 150 - 1.0), 0.0f, float((k / 150 + 0.5) * 10.0 / 50)));
        s.band = Pxa::Din::bandFrequencies(Pxa::Din::TwelfthOctave, 77);
        return s;
    }();
    return scene;
}

// When error is set, seconds and values keep their defaults, so error has to be checked before
// either is used.
struct ViewModel
{
    double seconds = 0.0;
    std::vector<double> values;
    QString error;
};

// Adds what both modes share (pistons, taps, radius, speed of sound) to the mode's own task, runs
// the script and unpacks its answer.
ViewModel runModel(const QJsonObject &task)
{
    ViewModel m;
    const ViewScene &s = viewScene();
    QJsonArray pistons, taps;
    // The 4.0 and 0.1 repeat the arguments given to makeLineArray in viewScene and must change
    // with them. Channel 0 sits at 4.0 and channel 15 at 4.0 + 0.1 * 15 = 5.5.
    for (int k = 0; k < kViewChannels; ++k)
        pistons.append(QJsonArray{0.0, 0.0, 4.0 + 0.1 * k});
    for (const arma::fvec &t : s.taps) {
        QJsonArray list;
        for (float v : t)
            list.append(double(v));
        taps.append(list);
    }
    QJsonObject input = task;
    input["radius"] = kViewRadius;
    // Taken from the array's own environment, so that a different speed of sound cannot show up as
    // a difference in level.
    input["c"] = s.array->speaker().radiators().front()->environment()->speedOfSound();
    input["pistons"] = pistons;
    input["taps"] = taps;
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(BEAM_VIEWS_MODEL), QJsonDocument(input), {}, 600000);
    if (!run.error.isEmpty()) {
        m.error = run.error;
        return m;
    }
    const QJsonObject out = run.json.object();
    m.seconds = out.value("seconds").toDouble();
    for (const QJsonValue &v : out.value("values").toArray())
        m.values.push_back(v.toDouble());
    return m;
}

// The static keeps the result, so the script runs once for this view however often the benchmark
// function is entered.
const ViewModel &directivityModel()
{
    static const ViewModel model = [] {
        const ViewScene &s = viewScene();
        QJsonArray points, freqs;
        for (const Pxa::Point &p : s.circle)
            points.append(QJsonArray{p.x, p.y, p.z});
        for (double f : Pxl::BeamDirectivity::frequencies())
            freqs.append(f);
        return runModel(QJsonObject{{"mode", "levels"}, {"normalise", true}, {"points", points}, {"frequencies", freqs}});
    }();
    return model;
}

const ViewModel &mapModel()
{
    static const ViewModel model = [] {
        const ViewScene &s = viewScene();
        QJsonArray points, freqs;
        for (const QVector3D &p : s.map)
            points.append(QJsonArray{double(p.x()), double(p.y()), double(p.z())});
        for (double f : s.band)
            freqs.append(f);
        // The reference point comes from the program's array and is handed over as coordinates, so
        // the script needs no rule of its own for finding it.
        const Pxa::Point r = s.array->acousticCentre(Pxa::Point{1.0, 0.0, 0.0});
        return runModel(QJsonObject{{"mode", "band"},
                                    {"points", points},
                                    {"frequencies", freqs},
                                    {"reference", QJsonArray{r.x, r.y, r.z}}});
    }();
    return model;
}

// The refresh of the directivity plot: levels, the axis level, Maximum normalisation.
std::vector<double> directivityRefresh()
{
    const ViewScene &s = viewScene();
    const std::vector<double> frequencies = Pxl::BeamDirectivity::frequencies();
    const std::vector<double> levels = Pxl::BeamDirectivity::levels(*s.array, s.circle, frequencies);
    // Uses the same frequency list as the circle, so each frequency has its own axis level to be
    // normalised by.
    const std::vector<double> axis = Pxl::BeamDirectivity::levels(*s.array, {s.axis}, frequencies);
    return Pxl::BeamDirectivity::normalised(levels, axis, 1, int(frequencies.size()));
}

// Waiting on the future keeps the whole computation inside the caller's timing, as is the copying
// of the results into a vector.
QVector<double> sideMap()
{
    const ViewScene &s = viewScene();
    QFutureWatcher<double> watcher;
    watcher.setFuture(Pxl::computeRelativeSpl(*s.array, s.map, s.band));
    watcher.waitForFinished();
    return watcher.future().results().toVector();
}

// A template because one view returns a std::vector and the other a QVector. Only indices present
// in both are compared, and the model's value decides what is skipped: a model value of -45 is
// ignored whatever ours is, while -10.00 against -10.02 counts as 0.02.
template<class Values>
double largestDifference(const Values &ours, const std::vector<double> &theirs)
{
    double worst = 0.0;
    for (size_t i = 0; i < theirs.size() && i < size_t(ours.size()); ++i) {
        // Deep nulls differ by the single-precision FIR responses alone.
        if (theirs[i] > -40.0)
            worst = std::max(worst, std::abs(ours[int(i)] - theirs[i]));
    }
    return worst;
}

// The model arrives as a finished result: its script ran while the argument was evaluated, before
// the first clock reading here.
template<class Run>
void runViewBenchmark(benchmark::State &state, const ViewModel &model, Run run, const char *what)
{
    if (!model.error.isEmpty()) {
        state.SkipWithError(qPrintable(model.error));
        return;
    }
    double seconds = 0.0;
    double cpu = 0.0;
    double worst = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // CPU time is read for the whole process, since the pool's threads do work that the
        // calling thread's own clock would miss.
        const double c0 = processSeconds();
        const auto values = run();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += processSeconds() - c0;
        state.SetIterationTime(t);
        seconds += t;
        // Compared after both clocks are read, so it costs the timings nothing. The value reported
        // is that of the last iteration.
        worst = largestDifference(values, model.values);
    }
    const double ms = seconds * 1e3 / double(state.iterations());
    const double cpuMs = cpu * 1e3 / double(state.iterations());
    const double numpyMs = model.seconds * 1e3;
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = cpuMs;
    state.counters["numpy_ms"] = numpyMs;
    // Above 1 the program is faster. This ratio sets the model's CPU time against our wall clock
    // and so includes the gain from the pool; the next one uses CPU time on both sides. With 200
    // ms for the model, 20 ms wall and 80 ms CPU they are 10 and 2.5.
    state.counters["x_numpy"] = numpyMs / ms;
    state.counters["x_numpy_cpu"] = numpyMs / cpuMs;
    std::printf("%s: %.1f ms wall clock (pool of %d threads), %.1f ms CPU of all threads; NumPy model %.1f ms CPU: "
                "%.1fx by the wall clock, %.1fx by CPU time (values agree within %.2g dB)\n",
                what, ms, QThreadPool::globalInstance()->maxThreadCount(), cpuMs, numpyMs, numpyMs / ms,
                numpyMs / cpuMs, worst);
}

void BM_BeamDirectivityRefresh16Channels512Taps181x300Points(benchmark::State &state)
{
    runViewBenchmark(state, directivityModel(), directivityRefresh, "Directivity refresh 181 x 300");
}
// Manual time makes the library report the values given to SetIterationTime, and the fixed count
// makes the averages cover exactly five runs.
BENCHMARK(BM_BeamDirectivityRefresh16Channels512Taps181x300Points)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_BeamSideViewMap16Channels512Taps150x50PointsTwelfthOctave(benchmark::State &state)
{
    runViewBenchmark(state, mapModel(), sideMap, "Side-view map 150 x 50, 1/12 octave");
}
BENCHMARK(BM_BeamSideViewMap16Channels512Taps150x50PointsTwelfthOctave)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

HALCYRA_BENCH_MAIN()
