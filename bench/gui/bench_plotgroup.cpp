// The designer's plot group after one EQ edit: a preset whose one input feeds
// six outputs, every curve of the input and the outputs shown, timed from the
// edit to curveComputationCompleted (CPU time of this thread, where the
// curves are computed and the plots drawn on the offscreen platform; wall time
// beside it). The anchor, in the same run, is the same simulation of an
// identical preset without a plot group: the same curves asked for again when
// invalidated, timed from the same edit until all are complete. The
// difference is what the plots add; the goal is one frame (16 ms). The
// repaint that follows in the next turn is timed on its own, outside both
// (repaint_after_ms), and the wall time from the edit to the end of that
// repaint (edit_to_screen_wall_ms, goal one frame: screen_goal_met); the
// repaint ends with the first turn of the event loop that paints nothing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "designer/plots/plotgroup.h"
#include "designer/plots/plotgroupcontrol.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "flatmeasurements.h"
#include "threadtime.h"
#include "guibenchmain.h"

namespace {

constexpr int PlotBenchOutputs = 6;

// Counts the paint events of every widget.
struct PlotBenchPaintCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// One input with three EQs feeding six outputs with five EQs each; the FIRs
// are stored taps (no design runs).
struct PlotBenchPreset
{
    explicit PlotBenchPreset(Pxl::DCRUniversal &registry) : preset(registry.createPreset(6500))
    {
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), 1);
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), PlotBenchOutputs);
        preset->item(Pxa::TIAddr{"device", "input", 0})->setChildValue("inputtype", 0);
        preset->setChildCount(Pxa::TIAddr{"device", "input", 0}, QStringLiteral("eq"), 3);
        for (Pxa::TreeItem *eq : preset->item(Pxa::TIAddr{"device", "input", 0})->children("eq"))
            eq->setChildValue("active", true);
        for (int o = 0; o < PlotBenchOutputs; ++o) {
            Pxa::TreeItem *out = preset->item(Pxa::TIAddr{"device", "output", o});
            out->setChildValue("inputtype", 0);
            preset->setChildCount(Pxa::TIAddr{"device", "output", o}, QStringLiteral("eq"), 5);
            for (Pxa::TreeItem *eq : out->children("eq"))
                eq->setChildValue("active", true);
            Pxa::TreeItem *fir = out->child("crossover-fir");
            fir->setChildValue("active", true);
            fir->setChildValue("algorithm-id", 1);
        }
        sim = std::make_unique<Pxl::SignalFlowSim>(preset.get(), &measurements);
    }

    std::unique_ptr<Pxa::DPreset> preset;
    BenchFlatMeasurements measurements;
    std::unique_ptr<Pxl::SignalFlowSim> sim;
};

// Every curve the group lists for input 0 and its outputs.
QSet<Pxl::FullCurveId> plotBenchCurves()
{
    QSet<Pxl::FullCurveId> ids;
    for (int type : {6, 8, 9, 4})
        ids.insert(Pxl::FullCurveId(type, 0, 0));
    for (int o = 0; o < PlotBenchOutputs; ++o)
        for (int type : {0, 2, 3, 5, 4})
            ids.insert(Pxl::FullCurveId(type, 1, o));
    return ids;
}

bool plotBenchAllComplete(const Pxl::SignalFlowSim &sim, const QSet<Pxl::FullCurveId> &ids)
{
    for (const Pxl::FullCurveId &id : ids)
        if (!sim.isComplete(id))
            return false;
    return true;
}

void plotBenchEdit(Pxa::DPreset &preset, double gain)
{
    preset.setValue(Pxa::TIAddr{"device", "input", 0, "eq", 0, "gain"}, gain);
}

void BM_PlotGroupEqEditSixOutputsAllCurvesVsSimulationAlone(benchmark::State &state)
{
    QTemporaryDir folder;
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    auto database =
        Pxl::DbManager::createWorkingProject(&registry, nullptr, folder.filePath(QStringLiteral("work/project")));
    const QSet<Pxl::FullCurveId> ids = plotBenchCurves();

    PlotBenchPreset plotted(registry);
    PlotGroup group(plotted.sim.get(), database.get(), nullptr);
    group.resize(1400, 1000);
    group.show();
    group.control()->setShowState(ids);
    {
        QEventLoop loop;
        QObject::connect(&group, &PlotGroup::curveComputationCompleted, &loop, &QEventLoop::quit);
        if (!group.allShownCurvesComplete())
            loop.exec();
    }

    PlotBenchPreset alone(registry);
    QObject::connect(alone.sim.get(), &Pxl::CurveSimulation::resultInvalidated, alone.sim.get(),
                     [&](const Pxl::FullCurveId &id) {
                         if (ids.contains(id))
                             alone.sim->requestRecompute(id);
                     });
    auto waitAlone = [&]() {
        QEventLoop loop;
        auto check = [&]() {
            if (plotBenchAllComplete(*alone.sim, ids))
                loop.quit();
        };
        QObject::connect(alone.sim.get(), &Pxl::CurveSimulation::resultCompleted, &loop, check);
        QTimer::singleShot(0, &loop, check);
        loop.exec();
    };
    for (const Pxl::FullCurveId &id : ids)
        alone.sim->requestRecompute(id);
    waitAlone();

    double withPlots = 0.0, anchor = 0.0, withPlotsWall = 0.0, anchorWall = 0.0, repaint = 0.0, screenWall = 0.0;
    PlotBenchPaintCounter paints;
    qApp->installEventFilter(&paints);
    double gain = 1.0;
    for (auto _ : state) {
        gain = -gain;
        QElapsedTimer timer;
        timer.start();
        double cpu = threadSeconds();
        {
            QEventLoop loop;
            QObject::connect(&group, &PlotGroup::curveComputationCompleted, &loop, &QEventLoop::quit);
            plotBenchEdit(*plotted.preset, 4.0 * gain);
            loop.exec();
        }
        const double p = threadSeconds() - cpu;
        withPlots += p;
        withPlotsWall += timer.nsecsElapsed() * 1e-9;
        state.SetIterationTime(p);
        // What the group left for later (the repaint of the plots) runs
        // outside both timings; it is shown on its own, and the wall time
        // from the edit to its end is what the user waits for.
        // The event loop turns until a turn paints nothing more.
        cpu = threadSeconds();
        for (int turn = 0; turn < 20; ++turn) {
            const int before = paints.count;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (paints.count == before)
                break;
        }
        repaint += threadSeconds() - cpu;
        screenWall += timer.nsecsElapsed() * 1e-9;

        timer.restart();
        cpu = threadSeconds();
        plotBenchEdit(*alone.preset, 4.0 * gain);
        // The invalidations arrive in a later turn: let them come first.
        QCoreApplication::processEvents();
        waitAlone();
        anchor += threadSeconds() - cpu;
        anchorWall += timer.nsecsElapsed() * 1e-9;
    }
    const double n = double(state.iterations());
    state.counters["anchor_ms"] = benchmark::Counter(anchor * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["plots_add_ms"] = n > 0 ? (withPlots - anchor) * 1e3 / n : 0.0;
    state.counters["x_anchor"] = anchor > 0.0 ? withPlots / anchor : 0.0;
    state.counters["wall_ms"] = benchmark::Counter(withPlotsWall * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["anchor_wall_ms"] = benchmark::Counter(anchorWall * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["goal_add_ms"] = 16.0;
    state.counters["repaint_after_ms"] = benchmark::Counter(repaint * 1e3, benchmark::Counter::kAvgIterations);
    const double screenMs = n > 0 ? screenWall * 1e3 / n : 0.0;
    state.counters["edit_to_screen_wall_ms"] = screenMs;
    state.counters["goal_screen_ms"] = 16.0;
    state.counters["screen_goal_met"] = screenMs < 16.0 ? 1.0 : 0.0;
}
BENCHMARK(BM_PlotGroupEqEditSixOutputsAllCurvesVsSimulationAlone)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv, nullptr, QStringLiteral("*.debug=false\npxa.*.info=false"));
}
