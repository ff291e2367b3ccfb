// The venue at show scale, through the program's own objects: the demo
// speaker definition built from tests/support/dsdsources by the program's
// definition builder and installed, a scenario of 50 line systems of five
// boxes (250 components) and five audience areas of every shape, the real
// simulation and the real top and side views (offscreen). Each action is made
// as the user makes it (the top view's selectors, the movers of a drag) and
// timed in wall time from the action until the last map it started is on
// screen (the views' watchers report their results and the views replot);
// the process's CPU time over the same span is printed beside it, and the
// number of (point x frequency x radiator) elements of those maps (what a map
// from scratch computes; a map that takes unchanged systems' parts from a
// kept map computes only the rest, so its CPU time per element falls).
//
// The anchor, in the same run: the SPL kernel's own cost per element (146
// pistons at 241 frequencies on one thread, as bench_acoustics measures it);
// the real maps' CPU time per element is judged against it (goal within 2x).
// Wall-time goals hold for 8 cores; the cores the process may use
// (sched_getaffinity) and the machine's parallel ceiling, measured in rounds
// between the actions, are printed beside them.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "dsdbuilder.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/splmap.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/movers.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/simulationvenue.h"
#include "scenario/venue/topviewwidget.h"
#include "support/hysdfiles.h"
#include "support/scenariofiles.h"
#include "parallelceiling.h"
#include "showscalescenario.h"
#include "threadtime.h"
#include "guibenchmain.h"

namespace {

// The views of the scenario tool over the scenario, shown offscreen.
struct ShowViews
{
    explicit ShowViews(ShowScenario &s) : venue(s.simulation)
    {
        top = new TopViewWidget(s.manager.get(), &venue, &window);
        side = new SideViewWidget(s.manager.get(), &venue, &window);
        top->setGeometry(0, 0, 900, 700);
        side->setGeometry(0, 700, 900, 350);
        window.resize(900, 1050);
        window.show();
        side->setEditedObject(s.lines.value(kSystems / 2));
        for (Pxl::ListenerAreaObject *area : s.areas) {
            if (ListenerAreaPlotItem *item = top->areaItem(area))
                watchers.append(item->watcher());
        }
        watchers.append(side->watcher());
    }
    QComboBox *combo(const char *name) const { return top->findChild<QComboBox *>(QLatin1String(name)); }

    SimulationVenue venue;
    QWidget window;
    TopViewWidget *top = nullptr;
    SideViewWidget *side = nullptr;
    QList<QFutureWatcher<double> *> watchers;
};

// What one action cost until its maps were on screen.
struct ActionCost
{
    double wall = 0.0;     // seconds from the action to the last map replotted
    double cpu = 0.0;      // the process's CPU seconds over the same span
    double elements = 0.0; // (point x frequency x radiator) of the maps shown
    int maps = 0;
};

int radiatorCount(const Pxl::Simulation &simulation)
{
    int count = 0;
    for (const Pxa::AudioSystem::Speaker &speaker : simulation.currentSystem().audioSystem.speakers())
        count += int(speaker.radiators().size());
    return count;
}

// Runs the action and turns the event loop until no map computation has run
// for `quietMs` (at most `limitMs`); the span ends with the last finished
// map's replot (the views' own slots run first, they were connected first).
template<typename Action>
ActionCost timeAction(ShowScenario &s, ShowViews &v, Action action, int quietMs = 300, int limitMs = 900000)
{
    ActionCost cost;
    QElapsedTimer clock;
    double lastFinished = 0.0, cpuAtLast = 0.0;
    const double cpu0 = processSeconds();
    std::vector<QMetaObject::Connection> connections;
    for (QFutureWatcher<double> *watcher : v.watchers) {
        connections.push_back(QObject::connect(watcher, &QFutureWatcherBase::finished, [&, watcher] {
            // A map cancelled after it ended (the next change came before
            // its end was delivered) is complete and shown: its blocks all
            // reported their progress before the cancel.
            const QFuture<double> future = watcher->future();
            if (future.isCanceled()
                && !(future.progressMaximum() > 0 && future.progressValue() == future.progressMaximum()))
                return;
            lastFinished = clock.nsecsElapsed() * 1e-9;
            cpuAtLast = processSeconds();
            const double band = double(s.simulation->frequencyBand().frequencies.size());
            cost.elements += double(watcher->future().resultCount()) * band * radiatorCount(*s.simulation);
            ++cost.maps;
        }));
    }
    clock.start();
    action();
    // Quiet means no computation running for quietMs of wall time and for
    // kQuietTurns turns of the event loop: the views start their maps from
    // timers and report them through posted events, and on a loaded machine
    // the thread may get no core for longer than quietMs between the action
    // and those turns (wall time alone then ended the span before the maps of
    // a band kept in memory were reported, and the action showed no map).
    constexpr int kQuietTurns = 50;
    QElapsedTimer quiet;
    quiet.start();
    int quietTurns = 0;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bool running = s.simulation->isBuilding();
        for (QFutureWatcher<double> *watcher : v.watchers)
            running = running || watcher->isRunning();
        if (running) {
            quiet.restart();
            quietTurns = 0;
        } else {
            ++quietTurns;
        }
        if ((quiet.elapsed() > quietMs && quietTurns >= kQuietTurns) || clock.elapsed() > limitMs)
            break;
    }
    for (const QMetaObject::Connection &c : connections)
        QObject::disconnect(c);
    cost.wall = lastFinished;
    cost.cpu = cost.maps > 0 ? cpuAtLast - cpu0 : processSeconds() - cpu0;
    return cost;
}

// The SPL kernel on one thread: 146 pistons at 241 frequencies, thread CPU
// seconds per element.
double kernelSecondsPerElement()
{
    Pxa::AudioSystem system;
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    for (int i = 0; i < 146; ++i) {
        auto piston = std::make_unique<Pxa::PistonRadiator>(0.04);
        piston->setPlacement(Pxa::Placement(-0.002 * i, 0.0, 0.0, {0.002 * i * i / 146.0, 0.0, 2.0 + 0.05 * i}, false));
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        composite->addRadiator(std::move(piston));
        radiators.push_back(composite);
    }
    system.addSpeaker(Pxa::AudioSystem::Speaker(radiators));
    const Pxa::PrecomputedBandAudioSystem band(system, Pxa::FractionalOctaveBands(241, -136, 24));
    std::vector<Pxa::Point> points;
    for (int i = 0; i < 400; ++i)
        points.push_back({2.0 + i / 50, -25.0 + i % 50, 1.2 + 0.05 * (i / 50)});
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(Pxa::splMap(band, points));
        best = std::min(best, threadSeconds() - t0);
    }
    return best / (146.0 * 241.0 * double(points.size()));
}

void printCost(benchmark::State &state, const char *key, const char *what, const ActionCost &c, double goalSeconds,
               double kernel, double ceiling, int cores)
{
    const double perElement = c.elements > 0.0 ? c.cpu / c.elements : 0.0;
    const double x = kernel > 0.0 ? perElement / kernel : 0.0;
    // The wall goal holds for 8 cores; with fewer (or a loaded machine) it is
    // scaled by what the machine's ceiling gives against 8.
    const double scaledGoal = goalSeconds * 8.0 / std::max(1.0, std::min(8.0, ceiling));
    state.counters[std::string(key) + "_ms"] = c.wall * 1e3;
    state.counters[std::string(key) + "_cpu_s"] = c.cpu;
    state.counters[std::string(key) + "_Melements"] = c.elements * 1e-6;
    std::printf("%-34s %9.1f ms wall, %7.2f CPU-s, %8.1f M elements in %d maps shown, %6.1f ns CPU per element "
                "(%.1fx the kernel); goal %.2f s on 8 cores (%.2f s at this ceiling): %s\n",
                what, c.wall * 1e3, c.cpu, c.elements * 1e-6, c.maps, perElement * 1e9, x, goalSeconds, scaledGoal,
                c.wall <= goalSeconds ? "met" : (c.wall <= scaledGoal ? "met at the ceiling" : "NOT met"));
    (void)cores;
}

ActionCost dragMoves(ShowScenario &s, ShowViews &v, Pxl::LoudspeakerSystemObject *system, int moves)
{
    return timeAction(s, v, [&] {
        SpeakerMover mover(system, QPointF(0, 0));
        for (int m = 1; m <= moves; ++m) {
            mover.moveTo(QPointF(0.1 * m, 0.05 * m));
            // About one mouse move per frame while the button is held.
            QElapsedTimer frame;
            frame.start();
            while (frame.elapsed() < 16)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
        }
    });
}

void BM_ShowScale50LinesFiveAreas_ActionsUntilMapsOnScreen(benchmark::State &state)
{
    const int cores = usableCores();
    const double kernel = kernelSecondsPerElement();
    for (auto _ : state) {
        ShowScenario s;
        ShowViews v(s);
        // One task per usable core, of a block's grain.
        InterleavedCeiling ceiling(QVector<double>(cores, 0.05));
        ceiling.sample();
        std::printf("Show scale: %d line systems; cores usable %d; SPL kernel %.2f ns per element on one thread\n",
                    int(s.lines.size()), cores, kernel * 1e9);
        QComboBox *signal = v.combo("signalBox");
        QComboBox *bandType = v.combo("bandTypeBox");
        QComboBox *band = v.combo("bandSelectorBox");
        const ActionCost on = timeAction(s, v, [&] { signal->setCurrentIndex(1); });
        std::printf("radiators in the model: %d\n", radiatorCount(*s.simulation));
        ceiling.sample();
        const ActionCost oneMove = dragMoves(s, v, s.lines.value(3), 1);
        ceiling.sample();
        const ActionCost drag = dragMoves(s, v, s.lines.value(7), 20);
        ceiling.sample();
        const ActionCost area = timeAction(s, v, [&] {
            ListenerObjectMover mover(s.areas.value(2), QPointF(0, 0));
            mover.moveTo(QPointF(1.0, 0.5));
        });
        ceiling.sample();
        const int twelfth = band->currentIndex();
        const ActionCost newBand = timeAction(s, v, [&] { band->setCurrentIndex(twelfth + 1); });
        ceiling.sample();
        const ActionCost backBand = timeAction(s, v, [&] { band->setCurrentIndex(twelfth); });
        ceiling.sample();
        const ActionCost typeChange = timeAction(s, v, [&] { bandType->setCurrentIndex(Pxa::Din::Third); });
        ceiling.sample();
        // Back to the 1/12-octave band mapped before (the selector offers the
        // band nearest the third's centre first; both in one turn).
        const ActionCost typeBack = timeAction(s, v, [&] {
            bandType->setCurrentIndex(Pxa::Din::TwelfthOctave);
            band->setCurrentIndex(twelfth);
        });
        ceiling.sample();
        ActionCost broadband, broadBack;
        if (!qEnvironmentVariableIsSet("SHOWSCALE_NO_BROADBAND")) {
            broadband = timeAction(s, v, [&] { bandType->setCurrentIndex(Pxa::Din::Broadband); });
            ceiling.sample();
            broadBack = timeAction(s, v, [&] {
                bandType->setCurrentIndex(Pxa::Din::TwelfthOctave);
                band->setCurrentIndex(twelfth);
            });
            ceiling.sample();
        }
        std::printf("machine ceiling for %d tasks (best of the rounds between the actions): %.2fx\n", cores,
                    ceiling.best());
        printCost(state, "switch_on", "Simulation Off -> On", on, 1.0, kernel, ceiling.best(), cores);
        printCost(state, "one_move", "one move of one system", oneMove, 0.1, kernel, ceiling.best(), cores);
        printCost(state, "drag20", "drag of 20 moves (to the last map)", drag, 20 * 0.016 + 1.0, kernel,
                  ceiling.best(), cores);
        printCost(state, "area_move", "one move of one area", area, 0.3, kernel, ceiling.best(), cores);
        printCost(state, "band_new", "band change (not computed)", newBand, 1.0, kernel, ceiling.best(), cores);
        printCost(state, "band_back", "band change (computed before)", backBand, 0.3, kernel, ceiling.best(), cores);
        printCost(state, "type_change", "band type change 1/12 -> third", typeChange, 1.0, kernel, ceiling.best(),
                  cores);
        printCost(state, "type_back", "band type back to 1/12 (computed)", typeBack, 0.3, kernel, ceiling.best(),
                  cores);
        if (broadband.maps > 0) {
            printCost(state, "broadband", "band type -> broadband", broadband, 15.0, kernel, ceiling.best(), cores);
            printCost(state, "broadband_back", "broadband -> 1/12 (computed)", broadBack, 0.3, kernel, ceiling.best(),
                      cores);
        }
        state.SetIterationTime(on.wall);
        state.counters["cores"] = cores;
        state.counters["machine_ceiling"] = ceiling.best();
        state.counters["kernel_ns"] = kernel * 1e9;
    }
}
BENCHMARK(BM_ShowScale50LinesFiveAreas_ActionsUntilMapsOnScreen)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv, SHOW_BENCH_SOURCE_DIR, QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}
