// The designer's curves: (1) from a rebuild of the signal-flow model of a
// 4-input, 6-output preset (the most outputs a designer schema allows) to
// allFirsCompleted, every output's crossover FIR designed on a 32769-point
// grid on the global thread pool, beside the same designs run one after
// another on this thread; (2) recomputing the IIR, output, sum and total
// curves at the 1000 plot frequencies after one EQ edit and reading them,
// beside evaluating the same biquads directly at those frequencies, in wall
// time (what the user waits for; goal within 3x the direct biquads) and in
// CPU time. (1) prints its speed-up beside the machine's ceiling measured in
// the same run (goal: a ratio of at least 0.9); (2) also prints what reading
// the acoustic curves' grid spectra then costs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <ctime>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/crossoverfirdesign.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/channelcrossovertarget.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/curves/fircurvecalculator.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "flatmeasurements.h"
#include "parallelceiling.h"
#include "threadtime.h"

namespace {

constexpr int BenchOutputs = 6;
constexpr int BenchInputs = 4;

struct BenchRig
{
    BenchRig(bool designFirs)
        : registry(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax")), preset(registry.createPreset(6500))
    {
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), BenchInputs);
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), BenchOutputs);
        for (int i = 0; i < BenchInputs; ++i) {
            preset->item(Pxa::TIAddr{"device", "input", i})->setChildValue("inputtype", 0);
            preset->setChildCount(Pxa::TIAddr{"device", "input", i}, QStringLiteral("eq"), 3);
        }
        for (int o = 0; o < BenchOutputs; ++o) {
            Pxa::TreeItem *out = preset->item(Pxa::TIAddr{"device", "output", o});
            out->setChildValue("inputtype", 0);
            preset->setChildCount(Pxa::TIAddr{"device", "output", o}, QStringLiteral("eq"), 5);
            for (Pxa::TreeItem *eq : out->children("eq"))
                eq->setChildValue("active", true);
            Pxa::TreeItem *fir = out->child("crossover-fir");
            fir->setChildValue("active", true);
            fir->setChildValue("algorithm-id", designFirs ? 0 : 1);
            fir->setChildValue("taps", 1024);
            // The refinement makes each design a few hundred milliseconds of work.
            fir->setChildValue("use-optimizer", true);
        }
        sim = std::make_unique<Pxl::SignalFlowSim>(preset.get(), &measurements);
        waitForAllFirs();
    }

    void waitForAllFirs()
    {
        if (sim->allFirsComplete() && !firsPendingAfterRebuild)
            return;
        QEventLoop loop;
        QObject::connect(sim.get(), &Pxl::FirSource::allFirsCompleted, &loop, &QEventLoop::quit);
        loop.exec();
        firsPendingAfterRebuild = false;
    }

    Pxl::DCRUniversal registry;
    std::unique_ptr<Pxa::DPreset> preset;
    BenchFlatMeasurements measurements;
    std::unique_ptr<Pxl::SignalFlowSim> sim;
    bool firsPendingAfterRebuild = true;
};

void BM_SignalFlowRebuildToAllFirsVsSerialDesigns(benchmark::State &state)
{
    BenchRig rig(true);
    const double fs = Pxa::sampleRateOf(rig.preset.get());
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(fs, 32769u);
    double parallel = 0.0, serial = 0.0;
    // The machine's own ceiling for six tasks of one design's length, sampled
    // after each iteration (the length from the first one's serial designs).
    std::optional<InterleavedCeiling> ceiling;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rig.sim->rebuild();
        rig.firsPendingAfterRebuild = true;
        rig.waitForAllFirs();
        const double p = timer.nsecsElapsed() * 1e-9;
        parallel += p;
        state.SetIterationTime(p);

        // The anchor: the same designs from the same inputs, one after another.
        timer.restart();
        for (int o = 0; o < BenchOutputs; ++o) {
            const Pxa::TreeItem *firNode = rig.preset->item(Pxa::TIAddr{"device", "output", o, "crossover-fir"});
            Pxa::FirDesignParameters params = Pxa::firDesignParametersFromTreeItem(firNode);
            const Pxa::SampledResponse measured = rig.sim->spectrum(Pxl::FullCurveId(Pxl::FullCurveId::PreFir, 1, o));
            const double preFir = rig.sim->preFirDelay(o).seconds;
            params.targetDelay = std::max(0.0, std::min(double(params.taps) / fs, params.targetDelay - preFir));
            if (params.equalizeMeasurement)
                params.targetDelay += measured.grid.delayMs / 1000.0;
            const auto target = Pxl::FirCurveCalculator::crossoverTargetFor(rig.preset.get(), o);
            benchmark::DoNotOptimize(Pxa::designCrossoverFir(measured.values, measured.grid, params, *target, grid));
        }
        const double designs = timer.nsecsElapsed() * 1e-9;
        serial += designs;
        if (!ceiling)
            ceiling.emplace(QVector<double>(BenchOutputs, designs / BenchOutputs));
        ceiling->sample();
    }
    state.counters["serial_ms"] = benchmark::Counter(serial * 1e3, benchmark::Counter::kAvgIterations);
    reportAgainstCeiling(state, "FIR designs of a rebuild on the pool", parallel > 0.0 ? serial / parallel : 0.0,
                         ceiling ? ceiling->best() : 0.0);
}
BENCHMARK(BM_SignalFlowRebuildToAllFirsVsSerialDesigns)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurvesAfterEqEditVsDirectBiquads(benchmark::State &state)
{
    BenchRig rig(false);
    Pxl::SignalFlowSim &sim = *rig.sim;
    const QList<Pxl::FullCurveId> ids{Pxl::FullCurveId(Pxl::FullCurveId::Iir, 1, 0),
                                      Pxl::FullCurveId(Pxl::FullCurveId::Net, 1, 0),
                                      Pxl::FullCurveId(Pxl::FullCurveId::Sum, 0, 0),
                                      Pxl::FullCurveId(Pxl::FullCurveId::Net, 0, 0)};
    // As a plot does: every curve is asked for once, and again whenever it is
    // invalidated (invalidation travels one event-loop turn per level).
    QObject::connect(&sim, &Pxl::SignalFlowSim::resultInvalidated, &sim, [&](const Pxl::FullCurveId &id) {
        if (ids.contains(id))
            sim.requestRecompute(id);
    });
    auto computeAll = [&]() {
        for (const Pxl::FullCurveId &id : ids)
            sim.requestRecompute(id);
        QEventLoop loop;
        auto check = [&]() {
            for (const Pxl::FullCurveId &id : ids)
                if (!sim.isComplete(id))
                    return;
            loop.quit();
        };
        QObject::connect(&sim, &Pxl::SignalFlowSim::resultCompleted, &loop, check);
        QTimer::singleShot(0, &loop, check);
        loop.exec();
    };
    computeAll();
    const QVector<double> frequencies = sim.frequencies();
    double curves = 0.0, curvesCpu = 0.0, direct = 0.0, gridCpu = 0.0;
    double gain = 1.0;
    for (auto _ : state) {
        gain = -gain;
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processSeconds();
        rig.preset->setValue(Pxa::TIAddr{"device", "output", 0, "eq", 0, "gain"}, 3.0 * gain);
        computeAll();
        // What a plot draws: each curve at the plot frequencies.
        std::complex<double> plotted = 0.0;
        for (const Pxl::FullCurveId &id : ids) {
            const Pxl::CurvePoints points = sim.curve(id);
            if (points.response.size() != frequencies.size()) {
                state.SkipWithError("a curve has no values at the plot frequencies");
                return;
            }
            plotted += points.response.at(frequencies.size() / 2);
        }
        benchmark::DoNotOptimize(plotted);
        const double c = timer.nsecsElapsed() * 1e-9;
        curvesCpu += processSeconds() - cpuStart;
        curves += c;
        state.SetIterationTime(c);

        // The anchor: the same biquads (the output's EQs and the input's) at the plot frequencies.
        timer.restart();
        std::vector<std::unique_ptr<Pxa::BiquadFilter>> biquads;
        for (const Pxa::TIAddr &channel : {Pxa::TIAddr{"device", "output", 0}, Pxa::TIAddr{"device", "input", 0}})
            for (Pxa::TreeItem *eq : rig.preset->item(channel)->children("eq"))
                biquads.push_back(Pxa::biquadFromTreeItem(eq, 48000.0));
        std::complex<double> sum = 0.0;
        for (double f : frequencies) {
            std::complex<double> h = 1.0;
            for (const auto &b : biquads)
                h *= b->response(2 * M_PI * f);
            sum += h;
        }
        benchmark::DoNotOptimize(sum);
        direct += timer.nsecsElapsed() * 1e-9;

        // Not part of the edit, and after the anchor so as not to disturb it:
        // the three acoustic curves on their analysis grids, worked out when
        // first read (by the plots, exports and designs).
        const double gridStart = processSeconds();
        for (const Pxl::FullCurveId &id : ids.mid(1))
            benchmark::DoNotOptimize(sim.spectrum(id).values.n_elem);
        gridCpu += processSeconds() - gridStart;
    }
    state.counters["direct_us"] = benchmark::Counter(direct * 1e6, benchmark::Counter::kAvgIterations);
    // Wall time includes the recompute timer's 1 ms per dependency level, an
    // idle wait by design; the processor time is the work the recomputation costs.
    state.counters["cpu_ms"] = benchmark::Counter(curvesCpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["x_direct"] = direct > 0.0 ? curves / direct : 0.0;
    // Reading the output, sum and total spectra on their grids after the edit.
    state.counters["grid_read_x_direct"] = direct > 0.0 ? gridCpu / direct : 0.0;
    state.counters["cpu_x_direct"] = direct > 0.0 ? curvesCpu / direct : 0.0;
    const double n = double(state.iterations());
    std::printf("Curves after an EQ edit: %.3f ms wall (%.2fx the direct biquads' %.3f ms; goal <= 3x: %s), "
                "%.3f ms CPU (%.2fx)\n",
                curves * 1e3 / n, direct > 0.0 ? curves / direct : 0.0, direct * 1e3 / n,
                direct > 0.0 && curves / direct <= 3.0 ? "met" : "NOT met", curvesCpu * 1e3 / n,
                direct > 0.0 ? curvesCpu / direct : 0.0);
}
BENCHMARK(BM_CurvesAfterEqEditVsDirectBiquads)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\npxa.*.info=false"));
    Pxl::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
