// The beam-steering optimiser on a 16-channel line array: one score
// evaluation at 200 sound and 50 silence samples beside a NumPy model of the
// same score in the same run (goal: at least 10 times faster), and default
// optimisation runs (one beam, population 300): the wall time of one, and
// eight different runs at once on all cores against the same eight one after
// another, beside the machine's ceiling for eight equal tasks measured in the
// same run (goal: a ratio to the ceiling of at least 0.9, identical results).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "pxl/scenario/beamsteeringsweep.h"
#include "support/beamarrayrig.h"
#include "parallelceiling.h"
#include "threadtime.h"
#include "benchmain.h"
#include "support/pythonoracle.h"

namespace {

constexpr int kOptChannels = 16;
constexpr int kOptRepeat = 20000;

Pxl::Mom::OptimizerInput optimizerInput(double levelDrop = 3.0)
{
    Pxl::Mom::OptimizerInput input;
    input.array = HalcyraTest::makeLineArray(kOptChannels, 0.1, 4.0);
    // 20 m at 0.1 m: 200 sound samples; 25 m of silence: 50.
    input.areas.soundAreas.push_back({{10.0, 0.0, 1.2}, {30.0, 0.0, 1.2}, 0.0, levelDrop});
    input.areas.silenceAreas.push_back({{-26.0, 0.0, 12.0}, {-1.0, 0.0, 12.0}, 1.0});
    input.params.sampleSpacing = 0.1;
    return input;
}

QJsonArray optRows(const arma::mat &m)
{
    QJsonArray rows;
    for (arma::uword i = 0; i < m.n_rows; ++i) {
        QJsonArray row;
        for (arma::uword j = 0; j < m.n_cols; ++j)
            row.append(m(i, j));
        rows.append(row);
    }
    return rows;
}

struct ScoreScene
{
    Pxl::Mom::OptimizerInput input;
    std::unique_ptr<Pxl::Mom::RatingContext> context;
    std::vector<double> xi;
    arma::vec x{0.3, -0.2, 0.1, 0.05};
    double numpyNs = 0.0;
    double numpyTotal = 0.0;
    QString error;
};

ScoreScene &scoreScene()
{
    static ScoreScene scene = [] {
        ScoreScene s;
        s.input = optimizerInput();
        const double f = 2000.0;
        s.context = std::make_unique<Pxl::Mom::RatingContext>(s.input.areas, f, s.input.params, *s.input.array);
        s.xi = Pxl::Mom::channelCoordinates(*s.input.array);
        auto transfer = [&](const std::vector<Pxa::Point> &points, QJsonArray &re, QJsonArray &im) {
            const Pxl::BeamsteeringArrayPtr copy = s.input.array->clone();
            copy->computeTransfer(f, points);
            re = optRows(arma::real(copy->transfer()));
            im = optRows(arma::imag(copy->transfer()));
        };
        std::vector<Pxa::Point> sound, silence;
        QJsonArray targets, weights;
        for (const auto &p : s.context->soundPoints())
            sound.push_back(p.point);
        for (double t : s.context->targets())
            targets.append(t);
        for (const auto &p : s.context->silencePoints()) {
            silence.push_back(p.point);
            weights.append(p.weight);
        }
        QJsonArray soundRe, soundIm, silenceRe, silenceIm, basis, x;
        transfer(sound, soundRe, soundIm);
        transfer(silence, silenceRe, silenceIm);
        for (double v : s.xi) {
            QJsonArray row;
            for (int k = 1; k <= 4; ++k)
                row.append(Pxl::Mom::delayProfileBasis(k, v));
            basis.append(row);
        }
        for (double v : s.x)
            x.append(v);
        const QJsonObject in{{"soundRe", soundRe},     {"soundIm", soundIm},
                             {"silenceRe", silenceRe}, {"silenceIm", silenceIm},
                             {"weights", weights},     {"targets", targets},
                             {"basis", basis},         {"x", x},
                             {"frequency", f},         {"lref", s.context->loudnessReference()},
                             {"lsil", s.context->silenceReference()},
                             {"volumeWeighting", s.input.params.volumeWeighting},
                             {"silenceWeighting", s.input.params.silenceWeighting},
                             {"repeat", 2000}};
        const HalcyraTest::PythonOracleOutput run =
            HalcyraTest::runPythonOracle(QStringLiteral(BEAM_BENCH_DIR "/beam_score_anchor.py"),
                                         QJsonDocument(in), {}, 600000);
        if (!run.error.isEmpty()) {
            s.error = run.error;
            return s;
        }
        const QJsonObject out = run.json.object();
        s.numpyNs = out.value("ns").toDouble();
        s.numpyTotal = out.value("total").toDouble();
        return s;
    }();
    return scene;
}

void BM_BeamScore16Channels200Sound50SilenceSamples(benchmark::State &state)
{
    ScoreScene &s = scoreScene();
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    Pxl::Mom::BeamObjective objective(*s.context, s.input.params, s.xi);
    const double penalty = Pxl::Mom::penalty(s.x, s.input.params);
    const double ours = objective.global(s.x) - penalty;
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (int i = 0; i < kOptRepeat; ++i)
            benchmark::DoNotOptimize(objective.global(s.x));
        const double t = threadSeconds() - t0;
        state.SetIterationTime(t);
        seconds += t;
    }
    const double ns = seconds * 1e9 / (double(kOptRepeat) * double(state.iterations()));
    state.counters["ns_per_score"] = ns;
    state.counters["numpy_ns"] = s.numpyNs;
    state.counters["x_numpy"] = s.numpyNs / ns;
    std::printf("Beam score, 16 channels, 200 + 50 samples: %.0f ns per evaluation (with penalty); NumPy model "
                "%.0f ns: %.1fx (totals %.12g and %.12g)\n",
                ns, s.numpyNs, s.numpyNs / ns, ours, s.numpyTotal);
}
BENCHMARK(BM_BeamScore16Channels200Sound50SilenceSamples)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

std::vector<double> optFilterValues(const Pxl::Mom::OptimizerResult &result)
{
    std::vector<double> values;
    for (const auto &filter : result.filters) {
        for (const auto &beam : filter->beams()) {
            for (const auto *column : {&beam->gains(), &beam->delays(), &beam->phases()})
                values.insert(values.end(), column->begin(), column->end());
        }
    }
    return values;
}

Pxl::Mom::OptimizerResult optRun(int variant)
{
    Pxl::Mom::OptimizerInput input = optimizerInput(1.0 + variant);
    return Pxl::Mom::MultiFreqOptimizer(input, std::make_shared<std::atomic<int>>(0),
                                        std::make_shared<std::atomic<double>>(0.0))();
}

double optWall(const std::function<void()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BeamDefaultRunOneBeamPopulation300_WallTime(benchmark::State &state)
{
    for (auto _ : state) {
        double t = optWall([] { benchmark::DoNotOptimize(optRun(0).globalValue); });
        state.SetIterationTime(t);
        std::printf("Default MOM run, 16 channels: %.2f s wall time\n", t);
    }
}
BENCHMARK(BM_BeamDefaultRunOneBeamPopulation300_WallTime)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The machine's load over the last minute, from /proc/loadavg (0 where
// there is none).
double optLoadAverage()
{
    double load = 0.0;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0.0;
        std::fclose(f);
    }
    return load;
}

// One run's wall time and its thread's CPU time, and when it started
// (seconds after the batch started).
struct OptRunTimes
{
    double start = 0.0;
    double wall = 0.0;
    double cpu = 0.0;
};

void optPrintRuns(const char *label, const std::vector<OptRunTimes> &times)
{
    std::printf("  %s:", label);
    for (const OptRunTimes &t : times)
        std::printf(" %.0f/%.0f", 1e3 * t.wall, 1e3 * t.cpu);
    std::printf(" ms (wall/CPU)\n");
}

void BM_BeamEightDefaultRuns_ParallelAgainstSequential(benchmark::State &state)
{
    // The pool's threads exist while the program runs: they are started here,
    // outside the timings, as they are once a program has used its pool.
    {
        QVector<QFuture<void>> warm;
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            warm.push_back(QtConcurrent::run([] {}));
        for (QFuture<void> &w : warm)
            w.waitForFinished();
    }
    // Batches of 50 ms are at the mercy of one late thread: the ratio is taken
    // over all iterations' summed times as well as per batch.
    double sumSeq = 0.0, sumPar = 0.0;
    // Each run's time one after another, summed over the batches: the shape
    // of the work the ceiling is measured for.
    QVector<double> runSeconds(8, 0.0);
    bool allSame = true;
    for (auto _ : state) {
        std::vector<std::vector<double>> sequential(8), parallel(8);
        std::vector<OptRunTimes> seqTimes(8), parTimes(8);
        const double loadBefore = optLoadAverage();
        // The runs differ in length; at once they take at least as long as
        // the longest, which bounds the throughput at sum / longest.
        double longest = 0.0;
        const double cpu0 = processSeconds();
        const double tSeq = optWall([&] {
            for (int i = 0; i < 8; ++i) {
                const double c0 = threadSeconds();
                seqTimes[size_t(i)].wall = optWall([&] { sequential[size_t(i)] = optFilterValues(optRun(i)); });
                seqTimes[size_t(i)].cpu = threadSeconds() - c0;
                longest = std::max(longest, seqTimes[size_t(i)].wall);
                runSeconds[i] += seqTimes[size_t(i)].wall;
            }
        });
        const double cpu1 = processSeconds();
        // One pool task per run, as the job starts them.
        const auto batchStart = std::chrono::steady_clock::now();
        const double tPar = optWall([&] {
            QVector<QFuture<void>> runs;
            for (int i = 0; i < 8; ++i)
                runs.push_back(QtConcurrent::run([&parallel, &parTimes, batchStart, i] {
                    OptRunTimes &t = parTimes[size_t(i)];
                    t.start = std::chrono::duration<double>(std::chrono::steady_clock::now() - batchStart).count();
                    const double c0 = threadSeconds();
                    t.wall = optWall([&] { parallel[size_t(i)] = optFilterValues(optRun(i)); });
                    t.cpu = threadSeconds() - c0;
                }));
            for (QFuture<void> &run : runs)
                run.waitForFinished();
        });
        // CPU time of the runs at once against one after another: what they
        // cost each other (shared memory, locks); on a shared machine the
        // wall-clock ratio also shows how many cores the process was given.
        const double cpuPar = processSeconds() - cpu1;
        const double cpuRatio = cpuPar / (cpu1 - cpu0);
        state.SetIterationTime(tPar);
        const bool same = sequential == parallel;
        sumSeq += tSeq;
        sumPar += tPar;
        allSame = allSame && same;
        state.counters["throughput_ratio"] = tSeq / tPar;
        state.counters["identical"] = same ? 1 : 0;
        state.counters["bound_by_longest_run"] = tSeq / longest;
        state.counters["cpu_at_once_over_one_after_another"] = cpuRatio;
        std::printf("Eight MOM runs: %.2f s one after another, %.2f s at once on %d threads: %.1fx throughput "
                    "(longest run %.2f s: at most %.1fx; CPU time at once %.2fx that of one after another); "
                    "results %s\n",
                    tSeq, tPar, QThreadPool::globalInstance()->maxThreadCount(), tSeq / tPar, longest,
                    tSeq / longest, cpuRatio, same ? "identical" : "DIFFERENT");
        // Where the time went: each run's wall and CPU time one after another
        // and at once (a run whose wall time exceeds its CPU time waited for
        // a core), the cores the batch had on average, the latest start and
        // the machine's load.
        double latestStart = 0.0, longestCpu = 0.0, parLongest = 0.0;
        for (const OptRunTimes &t : parTimes) {
            latestStart = std::max(latestStart, t.start);
            longestCpu = std::max(longestCpu, t.cpu);
            parLongest = std::max(parLongest, t.wall);
        }
        optPrintRuns("one after another", seqTimes);
        optPrintRuns("at once", parTimes);
        // With a core of its own for every run throughout, the batch would
        // take its longest CPU time: the throughput the runs allow on this
        // machine when nothing else competes for its cores.
        std::printf("  at once: %.1f cores busy on average, latest start %.2f ms, longest run %.0f ms wall (%.0f ms "
                    "CPU): with a core each %.1fx; load average %.1f before, %.1f after\n",
                    cpuPar / tPar, 1e3 * latestStart, 1e3 * parLongest, 1e3 * longestCpu, tSeq / longestCpu,
                    loadBefore, optLoadAverage());
        state.counters["cores_busy_at_once"] = cpuPar / tPar;
        state.counters["with_a_core_each"] = tSeq / longestCpu;
        if (!same)
            state.SkipWithError("parallel runs differ from sequential ones");
    }
    if (sumPar > 0.0) {
        state.counters["throughput_ratio_all_batches"] = sumSeq / sumPar;
        // The machine's own ceiling for eight tasks of the runs' own lengths:
        // at once they take at least the longest one's time, so equal tasks
        // of the mean length would ask for a speed-up the runs cannot have.
        for (double &seconds : runSeconds)
            seconds /= double(state.iterations());
        const double ceiling = parallelCeiling(runSeconds);
        std::printf("  equal tasks of the runs' mean length: ceiling %.2fx\n",
                    parallelCeiling(8, sumSeq / (8.0 * double(state.iterations()))));
        std::printf("Eight MOM runs over %d batches: %.2f s one after another, %.2f s at once; results %s\n",
                    int(state.iterations()), sumSeq, sumPar, allSame ? "identical" : "DIFFERENT");
        reportAgainstCeiling(state, "Eight MOM runs on the pool", sumSeq / sumPar, ceiling);
    }
}
BENCHMARK(BM_BeamEightDefaultRuns_ParallelAgainstSequential)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kSecond);

} // namespace

HALCYRA_BENCH_MAIN()
