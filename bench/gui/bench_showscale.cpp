// The venue at show scale as a user has it, in the scenario tool's window:
// the demo speaker definition built from tests/support/dsdsources by the
// program's definition builder and installed; the default "Line" added once
// through the program's add path (its DSP and routing rows and its link to the
// "Main System" auto-EQ as the program writes them) and copied into 50
// systems (and, in a second run, 100) in rows of 25, aimed at five audience
// areas, one of each shape, with a sixth (a trapezium of its own widths) and
// ten listener positions added as the user adds them; the real simulation and
// the real window (ZorSystemWindow with its standard parts, offscreen) with
// every view it has: the top view, the side view on one system, and the
// spectrum and delay alignment tabs beside it. The show is saved with the
// window's File > Save Project as... and opened again with File > Open
// Project... before the simulation is switched on for the first time. Each
// action is
// made as the user makes it (the top view's selectors, the movers of a drag,
// the tabs) and timed in wall time from the action until the last full map it
// started is on screen, and until every computation it started has ended (the
// model's build, every map, the spectrum's curves, anything on the pool); the
// process's CPU time over both spans is printed beside them, with the longest
// stretch the GUI thread spent on the CPU in one turn of the event loop (goal
// 16 ms). The number of (point x frequency x radiator) elements of the full
// maps shown is printed, and of them the elements computed (a map that takes
// unchanged systems' parts from a kept map computes only the rest); the CPU
// time per computed element is printed only where any was computed. Beside
// it, the first map: the wall time from a change until every view that started
// a map since shows one of the change (a coarse raster or the full map,
// started after the change on a model whose build read the scenario after
// it); for a drag, for each move, and the time from the last move to the full
// maps. A move, switching on (the first time after the open, and again) and a
// move with the spectrum shown are also set against a new 1/12-octave band in
// CPU time until every computation ended (goals 0.15x, 1.5x and 0.5x); the
// run of 100 systems sets its move's CPU time against the run of 50's (goal
// 1.2x).
//
// The anchor, in the same run: the SPL kernel's own cost per element (146
// pistons at 241 frequencies on one thread, as bench_acoustics measures it);
// the real maps' CPU time per element is judged against it (goal within 2x).
// Wall-time goals hold for 8 cores; the cores the process may use
// (sched_getaffinity) and the machine's parallel ceiling, measured in rounds
// between the actions, are printed beside them.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTabWidget>
#include <QThreadPool>
#include <QWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <sys/mman.h>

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
#include "pxl/soundfield/modelbuildcache.h"
#include "pxl/soundfield/simulation.h"
#include "common/plots/plotfrequencygrid.h"
#include "common/prompt/prompter.h"
#include "scenario/analysis/spectrum.h"
#include "scenario/venue/listenercurve.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/movers.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/simulationvenue.h"
#include "scenario/venue/splmappasses.h"
#include "scenario/venue/topviewwidget.h"
#include "scenario/window/scenariowindowparts.h"
#include "scenario/window/zorsystemwindow.h"
#include "support/hysdfiles.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "parallelceiling.h"
#include "showscalescenario.h"
#include "threadtime.h"
#include "guibenchmain.h"

namespace {

// The speakers the last map started took from kept maps, read from the maps'
// log line ("SPL map of N points: X of Y speakers evaluated, ..."; a map
// answered from kept levels took them all).
int g_lastMapReused = 0;
QtMessageHandler g_previousHandler = nullptr;

void readMapLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "pxl.acoustics.maps") == 0) {
        static const QRegularExpression evaluated(
            QStringLiteral("^SPL map of \\d+ points: (\\d+) of (\\d+) speakers evaluated"));
        const QRegularExpressionMatch m = evaluated.match(text);
        if (m.hasMatch())
            g_lastMapReused = m.captured(2).toInt() - m.captured(1).toInt();
        else if (text.endsWith(QStringLiteral(": kept")))
            g_lastMapReused = std::numeric_limits<int>::max();
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// The scenario tool's window over the scenario, shown offscreen, with every
// view it has: the top view, the side view (on one system), and the tabs
// beside it (the spectrum and the delay alignment, hidden behind "Side View"
// as the window opens). The boxes and file dialogs of the window are answered
// by a recording prompter: "Discard" for a question, the show's file for a
// file dialog.
struct ShowViews
{
    explicit ShowViews(ShowScenario &s)
    {
        auto prompter = std::make_unique<RecordingPrompter>();
        boxes = prompter.get();
        boxes->answer = QMessageBox::Discard;
        previousPrompter = PxaGui::Prompter::install(std::move(prompter));
        ScenarioWindowServices services;
        services.scenario = s.manager.get();
        services.configuration = s.configuration.get();
        services.rescueFolder = s.folder.filePath(QStringLiteral("rescue"));
        window = std::make_unique<ZorSystemWindow>(services, ScenarioWindowParts::standard());
        window->resize(1400, 1000);
        window->show();
        QElapsedTimer exposing;
        exposing.start();
        while (!(window->windowHandle() && window->windowHandle()->isExposed()) && exposing.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        readViews(s);
    }
    ~ShowViews()
    {
        window.reset();
        PxaGui::Prompter::install(std::move(previousPrompter));
    }
    ShowViews(const ShowViews &) = delete;
    ShowViews &operator=(const ShowViews &) = delete;

    // The views and their maps over the scenario's objects as they are now.
    void readViews(ShowScenario &s)
    {
        top = window->topView();
        side = window->sideView();
        spectrum = window->spectrum();
        side->setEditedObject(s.lines.value(int(s.lines.size()) / 2));
        passes.clear();
        for (Pxl::ListenerAreaObject *area : s.areas) {
            if (ListenerAreaPlotItem *item = top->areaItem(area))
                passes.append(item->mapPasses());
        }
        passes.append(side->mapPasses());
    }

    // The window's File menu action of the object name, triggered as a click
    // on it does; false when the window has none.
    bool trigger(const char *name)
    {
        QAction *action = window->findChild<QAction *>(QLatin1String(name));
        if (!action)
            return false;
        action->trigger();
        return true;
    }

    // The show saved with File > Save Project as... and opened again with
    // File > Open Project..., its objects and views read again; false with
    // the reason when a step failed or a box other than the question about
    // the current state came up.
    bool saveAndOpen(ShowScenario &s, const QString &path, QString *reason)
    {
        boxes->fileAnswer = path;
        if (!trigger("saveProjectAsAction") || !QFile::exists(path)) {
            *reason = QStringLiteral("the show was not saved: ") + boxes->describeBoxes();
            return false;
        }
        if (!trigger("openProjectAction")) {
            *reason = QStringLiteral("the window has no File > Open Project...");
            return false;
        }
        for (const RecordingPrompter::Box &box : qAsConst(boxes->boxes)) {
            if (box.icon != QMessageBox::Question) {
                *reason = QStringLiteral("the show did not open: ") + boxes->describeBoxes();
                return false;
            }
        }
        s.readObjects();
        readViews(s);
        return true;
    }

    // The titles of the tabs beside the side view.
    QStringList plotTabTitles() const
    {
        QStringList titles;
        for (int t = 0; t < window->plotTabs()->count(); ++t)
            titles.append(window->plotTabs()->tabText(t));
        return titles;
    }
    QComboBox *combo(const char *name) const { return top->findChild<QComboBox *>(QLatin1String(name)); }
    // Whether a listener curve of the spectrum is computing or waits for its
    // quiet time (not one held back while the spectrum is hidden).
    bool curvesRunning() const
    {
        for (ListenerCurve *curve : spectrum->listenerCurves()) {
            if (curve->watcher()->isRunning() || curve->delayTimer().isActive())
                return true;
        }
        return false;
    }

    RecordingPrompter *boxes = nullptr;
    std::unique_ptr<PxaGui::Prompter> previousPrompter;
    std::unique_ptr<ZorSystemWindow> window;
    TopViewWidget *top = nullptr;
    SideViewWidget *side = nullptr;
    Spectrum *spectrum = nullptr;
    // Every view's map computation.
    QList<SplMapPasses *> passes;
};

// The GUI thread's stretches between two waits of its event loop, in every
// loop that turns while it watches: the benchmark's own, a drag's between its
// moves, and any loop a view runs. A waiting thread uses no CPU, so the
// thread CPU time from one aboutToBlock() of the dispatcher to the next is
// the stretch between them (the glib dispatcher does not announce every
// wake-up with awake()); an action made between two turns lies in the
// stretch that ends at the next wait. Thread CPU time is the figure judged: a
// loaded machine adds the waits for a core to the wall time.
class GuiTurnWatch
{
public:
    GuiTurnWatch()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
        m_clock.start();
        m_mark = threadSeconds();
        m_connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { turnEnds(); });
    }
    ~GuiTurnWatch() { QObject::disconnect(m_connection); }
    GuiTurnWatch(const GuiTurnWatch &) = delete;
    GuiTurnWatch &operator=(const GuiTurnWatch &) = delete;

    // The longest stretch so far (the one running now included), in thread
    // CPU seconds, and when it ended (seconds after the watch began).
    double longestCpu()
    {
        turnEnds();
        return m_longestCpu;
    }
    double longestEndedAt() const { return m_longestAt; }
    // Every stretch over 16 ms of CPU: its CPU seconds and when it ended.
    const std::vector<std::pair<double, double>> &longStretches() const { return m_long; }
    // How many stretches ended so far.
    int stretches() const { return m_stretches; }

private:
    void turnEnds()
    {
        const double now = threadSeconds();
        const double at = m_clock.nsecsElapsed() * 1e-9;
        if (now - m_mark > m_longestCpu) {
            m_longestCpu = now - m_mark;
            m_longestAt = at;
        }
        if (now - m_mark > 0.016)
            m_long.emplace_back(now - m_mark, at);
        m_mark = now;
        ++m_stretches;
    }

    QElapsedTimer m_clock;
    QMetaObject::Connection m_connection;
    double m_mark = 0.0;
    double m_longestCpu = 0.0, m_longestAt = 0.0;
    std::vector<std::pair<double, double>> m_long;
    int m_stretches = 0;
};

// What one action cost until its maps were on screen.
struct ActionCost
{
    double wall = 0.0;     // seconds from the action to the last full map shown
    double cpu = 0.0;      // the process's CPU seconds over the same span
    double guiCpu = 0.0;   // of which the GUI thread's
    double systemCpu = 0.0; // of which in the system (page faults, new memory cleared)
    double elements = 0.0; // (point x frequency x radiator) of the full maps shown
    // Of those, the elements computed: the speakers whose parts a map took
    // from a kept map are not evaluated again.
    double computed = 0.0;
    // Until every computation the action started has ended (the model's
    // build, every map, the spectrum's curves, anything on the pool).
    double wallToEnd = 0.0;
    double cpuToEnd = 0.0;
    // The longest stretch the GUI thread spent on the CPU in one turn of the
    // event loop, and in the action's own call (GuiTurnWatch), and when it
    // ended after the action (NaN: in the action's own call).
    double longestGuiBlock = 0.0;
    double longestGuiBlockAt = std::numeric_limits<double>::quiet_NaN();
    // Every stretch of the event loop's turns over 16 ms: CPU seconds, and
    // when it ended after the action.
    std::vector<std::pair<double, double>> longGuiBlocks;
    int maps = 0;
    int coarse = 0; // coarse rasters shown
    // Per change (one, or one per move of a drag): seconds until every view
    // that started a map since shows one started after it; NaN when a view
    // never did.
    std::vector<double> firstMaps;
    // Seconds from the last change until those views show their full maps.
    double fullAfterLast = 0.0;
};

int radiatorCount(const Pxl::Simulation &simulation)
{
    int count = 0;
    for (const Pxa::AudioSystem::Speaker &speaker : simulation.currentSystem().audioSystem.speakers())
        count += int(speaker.radiators().size());
    return count;
}

// A view's map: when it started and how many of the simulation's changes
// its model includes.
struct StartedMap
{
    double at = 0.0;
    quint64 changes = 0;
    int reused = 0;
};

// A change: when it was made, and the simulation's change count before it
// and once it was made (equal for a change that asks for no new model).
struct Change
{
    double at = 0.0;
    quint64 before = 0;
    quint64 after = 0;
};

// The seconds from a change until every view that started a map after it
// shows one of it: started after it, on a model that includes it (full only:
// its full map); NaN when one of them never did.
double secondsToMaps(const std::vector<std::map<quint64, StartedMap>> &started,
                     const std::vector<std::vector<std::pair<quint64, bool>>> &shown,
                     const std::vector<std::vector<double>> &shownAt, const Change &change, bool fullOnly)
{
    const auto ofTheChange = [&change](const StartedMap &map) {
        return map.at >= change.at && (change.after == change.before || map.changes >= change.after);
    };
    double latest = 0.0;
    for (std::size_t view = 0; view < started.size(); ++view) {
        const bool startedSince = std::any_of(started[view].begin(), started[view].end(),
                                              [&change](const auto &entry) { return entry.second.at >= change.at; });
        if (!startedSince)
            continue;
        double at = std::numeric_limits<double>::quiet_NaN();
        for (std::size_t k = 0; k < shown[view].size(); ++k) {
            const auto &[map, full] = shown[view][k];
            const auto start = started[view].find(map);
            if (start != started[view].end() && ofTheChange(start->second) && (full || !fullOnly)) {
                at = shownAt[view][k];
                break;
            }
        }
        if (std::isnan(at))
            return at;
        latest = std::max(latest, at - change.at);
    }
    return latest;
}

// Runs the action and turns the event loop until no map computation has run
// for `quietMs` (at most `limitMs`); the span ends with the last full map
// shown. The action calls `change` just before each change it makes.
ActionCost timeAction(ShowScenario &s, ShowViews &v, const std::function<void(const std::function<void()> &)> &action,
                      int quietMs = 300, int limitMs = 900000)
{
    ActionCost cost;
    QElapsedTimer clock;
    double lastFull = 0.0, cpuAtLast = 0.0, guiAtLast = 0.0, systemAtLast = 0.0;
    const double cpu0 = processSeconds(), gui0 = threadSeconds(), system0 = processSystemSeconds();
    const std::size_t views = std::size_t(v.passes.size());
    // Per view: when each map started, and the maps shown (map, full) and when.
    std::vector<std::map<quint64, StartedMap>> started(views);
    std::vector<std::vector<std::pair<quint64, bool>>> shown(views);
    std::vector<std::vector<double>> shownAt(views);
    std::vector<Change> changes;
    std::vector<QMetaObject::Connection> connections;
    QObject guard;
    for (std::size_t view = 0; view < views; ++view) {
        SplMapPasses *passes = v.passes.at(int(view));
        connections.push_back(QObject::connect(passes, &SplMapPasses::mapStarted, [&, view](quint64 map) {
            started[view][map] = {clock.nsecsElapsed() * 1e-9, s.simulation->modelChangeCount()};
            // The speakers the map took from kept maps, read once the view has
            // asked for it (and for its coarse raster, which takes the same).
            QTimer::singleShot(0, &guard, [&, view, map]() {
                const auto it = started[view].find(map);
                if (it != started[view].end())
                    it->second.reused = g_lastMapReused;
            });
        }));
        connections.push_back(QObject::connect(passes, &SplMapPasses::mapShown, [&, view, passes](quint64 map,
                                                                                               bool full) {
            const double now = clock.nsecsElapsed() * 1e-9;
            shown[view].push_back({map, full});
            shownAt[view].push_back(now);
            if (!full) {
                ++cost.coarse;
                return;
            }
            lastFull = now;
            cpuAtLast = processSeconds();
            guiAtLast = threadSeconds();
            systemAtLast = processSystemSeconds();
            const double band = double(s.simulation->frequencyBand().frequencies.size());
            const double elements = double(passes->watcher()->future().resultCount()) * band * radiatorCount(*s.simulation);
            cost.elements += elements;
            const auto start = started[view].find(map);
            const int speakers = int(s.simulation->currentSystem().audioSystem.speakers().size());
            const int reused = start != started[view].end() ? std::min(start->second.reused, speakers) : 0;
            if (speakers > 0)
                cost.computed += elements * double(speakers - reused) / double(speakers);
            ++cost.maps;
        }));
    }
    // The event loop is turned waiting for events, woken at least every 5 ms:
    // turning it without waiting kept the GUI thread busy polling for the
    // whole span, and the process's CPU time charged that polling to the
    // action (0.05-0.1 CPU-s of a band change).
    QTimer heartbeat;
    heartbeat.start(5);
    GuiTurnWatch turns;
    clock.start();
    // Each change's count once made: the count before the next change, or
    // after the action.
    const double actionCpu0 = threadSeconds();
    const int turnsBefore = turns.stretches();
    action([&] {
        if (!changes.empty())
            changes.back().after = s.simulation->changeCount();
        const quint64 count = s.simulation->changeCount();
        changes.push_back({clock.nsecsElapsed() * 1e-9, count, count});
    });
    if (!changes.empty())
        changes.back().after = s.simulation->changeCount();
    // An action that turned the event loop (a drag, between and after its
    // moves) is no block of its own: the watch has its turns.
    if (turns.stretches() == turnsBefore)
        cost.longestGuiBlock = threadSeconds() - actionCpu0;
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
        const double turn0 = threadSeconds();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cost.longestGuiBlock = std::max(cost.longestGuiBlock, threadSeconds() - turn0);
        bool running = s.simulation->isBuilding() || v.curvesRunning()
                       || QThreadPool::globalInstance()->activeThreadCount() > 0;
        for (SplMapPasses *passes : v.passes)
            running = running || passes->isRunning();
        if (running) {
            cost.wallToEnd = clock.nsecsElapsed() * 1e-9;
            cost.cpuToEnd = processSeconds() - cpu0;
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
    if (turns.longestCpu() >= cost.longestGuiBlock) {
        cost.longestGuiBlock = turns.longestCpu();
        cost.longestGuiBlockAt = turns.longestEndedAt();
    }
    cost.longGuiBlocks = turns.longStretches();
    cost.wall = lastFull;
    cost.cpu = cost.maps > 0 ? cpuAtLast - cpu0 : processSeconds() - cpu0;
    cost.guiCpu = cost.maps > 0 ? guiAtLast - gui0 : threadSeconds() - gui0;
    cost.systemCpu = cost.maps > 0 ? systemAtLast - system0 : processSystemSeconds() - system0;
    for (const Change &change : changes)
        cost.firstMaps.push_back(secondsToMaps(started, shown, shownAt, change, false));
    if (!changes.empty())
        cost.fullAfterLast = secondsToMaps(started, shown, shownAt, changes.back(), true);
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

// What the first touch of new memory costs this machine: megabytes per CPU
// second, 64 MiB in 2 MiB pages where the system gives them (as the parts of
// maps take it), best of three.
double newMemoryMegabytesPerSecond()
{
    constexpr std::size_t bytes = std::size_t(64) << 20, page = std::size_t(2) << 20;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto *memory = static_cast<char *>(std::aligned_alloc(page, bytes));
        if (!memory)
            return 0.0;
        madvise(memory, bytes, MADV_HUGEPAGE);
        const double t0 = threadSeconds();
        for (std::size_t at = 0; at < bytes; at += 4096)
            memory[at] = char(at);
        benchmark::DoNotOptimize(memory);
        best = std::min(best, threadSeconds() - t0);
        std::free(memory);
    }
    return double(bytes >> 20) / best;
}

// An action of one change.
ActionCost timeChange(ShowScenario &s, ShowViews &v, const std::function<void()> &change)
{
    return timeAction(s, v, [&](const std::function<void()> &changing) {
        changing();
        change();
    });
}

const char *goalVerdict(double seconds, double goal, double scaledGoal)
{
    return seconds <= goal ? "met" : (seconds <= scaledGoal ? "met at the ceiling" : "NOT met");
}

// Every turn of the event loop that took the GUI thread over 16 ms of CPU,
// and when it ended after the action.
void printLongTurns(const ActionCost &c)
{
    std::printf("%-34s %zu turns over 16 ms:", "", c.longGuiBlocks.size());
    for (const auto &[cpu, at] : c.longGuiBlocks)
        std::printf(" %.1f ms (at %.0f ms)", cpu * 1e3, at * 1e3);
    std::printf("\n");
}

// The first map of each change; a goal of 0 means none.
void printFirstMaps(benchmark::State &state, const char *key, const ActionCost &c, double goalSeconds, double ceiling)
{
    const double scale = 8.0 / std::max(1.0, std::min(8.0, ceiling));
    std::vector<double> firsts;
    for (const double first : c.firstMaps) {
        if (!std::isnan(first))
            firsts.push_back(first);
    }
    const bool allShown = firsts.size() == c.firstMaps.size() && !firsts.empty();
    const double worst = firsts.empty() ? 0.0 : *std::max_element(firsts.begin(), firsts.end());
    state.counters[std::string(key) + "_first_ms"] = worst * 1e3;
    std::printf("%-34s %9.1f ms to the first map of every view", "", worst * 1e3);
    if (c.firstMaps.size() > 1) {
        const double mean = firsts.empty() ? 0.0 : std::accumulate(firsts.begin(), firsts.end(), 0.0) / firsts.size();
        std::printf(" (the worst of %zu changes, mean %.1f ms)", c.firstMaps.size(), mean * 1e3);
    }
    std::printf(", %d coarse rasters shown", c.coarse);
    if (!allShown)
        std::printf("; a view showed no map of a change");
    if (goalSeconds > 0.0)
        std::printf("; goal %.2f s (%.2f s at this ceiling): %s", goalSeconds, goalSeconds * scale,
                    allShown ? goalVerdict(worst, goalSeconds, goalSeconds * scale) : "NOT met");
    std::printf("\n");
}

void printCost(benchmark::State &state, const char *key, const char *what, const ActionCost &c, double goalSeconds,
               double kernel, double ceiling, int cores)
{
    // The wall goal holds for 8 cores; with fewer (or a loaded machine) it is
    // scaled by what the machine's ceiling gives against 8.
    const double scaledGoal = goalSeconds * 8.0 / std::max(1.0, std::min(8.0, ceiling));
    state.counters[std::string(key) + "_ms"] = c.wall * 1e3;
    state.counters[std::string(key) + "_cpu_s"] = c.cpu;
    state.counters[std::string(key) + "_end_cpu_s"] = c.cpuToEnd;
    state.counters[std::string(key) + "_Melements"] = c.elements * 1e-6;
    state.counters[std::string(key) + "_gui_block_ms"] = c.longestGuiBlock * 1e3;
    std::printf("%-34s %9.1f ms wall, %7.2f CPU-s (GUI thread %.2f) to the last map, %d maps shown (%.1f M elements, "
                "%.1f M of them computed); goal %.2f s on 8 cores (%.2f s at this ceiling): %s\n",
                what, c.wall * 1e3, c.cpu, c.guiCpu, c.maps, c.elements * 1e-6, c.computed * 1e-6, goalSeconds,
                scaledGoal, goalVerdict(c.wall, goalSeconds, scaledGoal));
    std::printf("%-34s %9.1f ms wall, %7.2f CPU-s until every computation ended; longest GUI-thread block %.1f ms "
                "CPU (goal 16 ms: %s), ended %.0f ms after the action\n",
                "", c.wallToEnd * 1e3, c.cpuToEnd, c.longestGuiBlock * 1e3,
                c.longestGuiBlock <= 0.016 ? "met" : "NOT met", c.longestGuiBlockAt * 1e3);
    // Per element only where elements were computed: a map that took every
    // speaker's parts from a kept map computed none.
    if (c.computed > 0.0) {
        const double perElement = c.cpu / c.computed;
        const double x = kernel > 0.0 ? perElement / kernel : 0.0;
        // On a virtual machine the first touch of new memory (the parts of maps
        // never made before) costs the system far more than the work written
        // into it: what the process spent outside the system, per element,
        // beside it.
        const double user = (c.cpu - c.systemCpu) / c.computed;
        std::printf("%-34s %9.1f ns CPU per computed element (%.1fx the kernel; goal 2x); %.2f CPU-s of it in the "
                    "system (page faults, new memory cleared), without it %.1f ns (%.1fx)\n",
                    "", perElement * 1e9, x, c.systemCpu, user * 1e9, kernel > 0.0 ? user / kernel : 0.0);
        state.counters[std::string(key) + "_x_kernel"] = x;
        state.counters[std::string(key) + "_system_cpu_s"] = c.systemCpu;
    }
    (void)cores;
}

// The elements a shown spectrum's level curves evaluate from scratch: the
// listeners' points (the areas' and the positions') times the model's radiators times the curves' frequencies,
// and the CPU time until every computation ended per element against the
// kernel.
void printSpectrumElements(benchmark::State &state, const char *key, const ShowScenario &s, const ActionCost &c,
                           double kernel)
{
    double points = 0.0;
    for (Pxl::ListenerAreaObject *area : s.areas)
        points += area->weightedPoints(1.0).size();
    for (Pxl::ListenerPosition *position : s.positions)
        points += position->weightedPoints(1.0).size();
    const double elements = points * radiatorCount(*s.simulation) * plotFrequencyGrid().size();
    const double x = elements > 0.0 && kernel > 0.0 ? c.cpuToEnd / elements / kernel : 0.0;
    state.counters[std::string(key) + "_curve_x_kernel"] = x;
    std::printf("%-34s %9.0f points in the listeners' curves, %.1f M elements from scratch; %.1f ns CPU per element "
                "(%.1fx the kernel; goal 2x)\n",
                "", points, elements * 1e-6, elements > 0.0 ? c.cpuToEnd / elements * 1e9 : 0.0, x);
}

ActionCost dragMoves(ShowScenario &s, ShowViews &v, Pxl::LoudspeakerSystemObject *system, int moves)
{
    return timeAction(s, v, [&](const std::function<void()> &changing) {
        SpeakerMover mover(system, QPointF(0, 0));
        for (int m = 1; m <= moves; ++m) {
            changing();
            mover.moveTo(QPointF(0.1 * m, 0.05 * m));
            // About one mouse move per frame while the button is held.
            QElapsedTimer frame;
            frame.start();
            while (frame.elapsed() < 16)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    });
}

// Broadband: its first and full maps, a move of one system there, and back
// to the 1/12-octave band mapped before it. Broadband's maps cost tens of
// times a band's: the section runs unless SHOWSCALE_NO_BROADBAND is set, and
// alone after switching on with SHOWSCALE_ONLY_BROADBAND.
struct BroadbandCosts
{
    ActionCost broadband, move, back;
};

BroadbandCosts timeBroadband(ShowScenario &s, ShowViews &v, InterleavedCeiling &ceiling, int twelfth)
{
    QComboBox *bandType = v.combo("bandTypeBox");
    QComboBox *band = v.combo("bandSelectorBox");
    BroadbandCosts costs;
    costs.broadband = timeChange(s, v, [&] { bandType->setCurrentIndex(Pxa::Din::Broadband); });
    ceiling.sample();
    costs.move = dragMoves(s, v, s.lines.value(17), 1);
    ceiling.sample();
    costs.back = timeChange(s, v, [&] {
        bandType->setCurrentIndex(Pxa::Din::TwelfthOctave);
        band->setCurrentIndex(twelfth);
    });
    ceiling.sample();
    return costs;
}

// Goals on 8 cores: broadband's first map 1 s and its full maps 15 s; a
// move's first map there 1 s (its full maps: as broadband's); a band mapped
// before 0.3 s.
void reportBroadband(benchmark::State &state, const BroadbandCosts &c, double kernel, double ceiling, int cores)
{
    printCost(state, "broadband", "band type -> broadband", c.broadband, 15.0, kernel, ceiling, cores);
    printFirstMaps(state, "broadband", c.broadband, 1.0, ceiling);
    printCost(state, "broadband_move", "one move in broadband", c.move, 15.0, kernel, ceiling, cores);
    printFirstMaps(state, "broadband_move", c.move, 1.0, ceiling);
    printCost(state, "broadband_back", "broadband -> 1/12 (computed)", c.back, 0.3, kernel, ceiling, cores);
    printFirstMaps(state, "broadband_back", c.back, 0.0, ceiling);
}

// A move's CPU seconds until every computation ended, by the number of
// systems of the run that measured it (the run of 100 is set against the run
// of 50 of the same process).
std::map<int, double> g_moveCpuBySystems;

void BM_ShowScaleLinesSixAreasTenPositions_ActionsUntilMapsOnScreen(benchmark::State &state)
{
    const int cores = usableCores();
    const double kernel = kernelSecondsPerElement();
    const double newMemory = newMemoryMegabytesPerSecond();
    const int systems = int(state.range(0));
    for (auto _ : state) {
        ShowScenario s(ShowScenario::UserMade, systems);
        ShowViews v(s);
        // The window is on screen before the first action: its first paint
        // (an expose of the whole window) is not switching on's.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        const QStringList tabs = v.plotTabTitles();
        if (!tabs.contains(QStringLiteral("Delay Alignment")) || !tabs.contains(QStringLiteral("Spectrum"))) {
            state.SkipWithError(qPrintable(QStringLiteral("the window lacks a tab: ") + tabs.join(QStringLiteral(", "))));
            break;
        }
        // The show saved and opened again as a user opens it the next day.
        QString reason;
        if (!v.saveAndOpen(s, s.folder.filePath(QStringLiteral("show.hyp")), &reason)) {
            state.SkipWithError(qPrintable(reason));
            break;
        }
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        // One task per usable core, of a block's grain.
        InterleavedCeiling ceiling(QVector<double>(cores, 0.05));
        ceiling.sample();
        std::printf("Show scale: %d line systems, %d areas, %d listener positions, opened with File > Open; tabs %s; "
                    "cores usable %d; SPL kernel %.2f ns per element on one thread\n",
                    int(s.lines.size()), int(s.areas.size()), int(s.positions.size()),
                    qPrintable(tabs.join(QStringLiteral(", "))), cores, kernel * 1e9);
        std::printf("New memory: its first touch takes this machine's system %.2f ms of CPU per MiB (%.0f MiB/s)\n",
                    1e3 / newMemory, newMemory);
        QComboBox *signal = v.combo("signalBox");
        QComboBox *bandType = v.combo("bandTypeBox");
        QComboBox *band = v.combo("bandSelectorBox");
        // The first switch-on after the open.
        const ActionCost on = timeChange(s, v, [&] { signal->setCurrentIndex(1); });
        std::printf("radiators in the model: %d\n", radiatorCount(*s.simulation));
        ceiling.sample();
        if (qEnvironmentVariableIsSet("SHOWSCALE_ONLY_SWITCH_ON")) {
            // For profiles: only switching on, with every turn of the event
            // loop that took the GUI thread over 16 ms of CPU.
            printCost(state, "switch_on", "Simulation Off -> On", on, 1.0, kernel, ceiling.best(), cores);
            printFirstMaps(state, "switch_on", on, 0.0, ceiling.best());
            printLongTurns(on);
            state.SetIterationTime(on.wall);
            continue;
        }
        if (const int bands = qEnvironmentVariableIntValue("SHOWSCALE_ONLY_NEW_BANDS"); bands > 0) {
            // For profiles: only new bands, one after another, after switching on.
            const int first = band->currentIndex();
            for (int b = 1; b <= bands; ++b) {
                const ActionCost c = timeChange(s, v, [&] { band->setCurrentIndex(first + b); });
                printCost(state, "band_new", "band change (not computed)", c, 1.0, kernel, ceiling.best(), cores);
            }
            state.SetIterationTime(on.wall);
            continue;
        }
        if (qEnvironmentVariableIsSet("SHOWSCALE_ONLY_SPECTRUM")) {
            // For profiles: the spectrum shown after switching on, and a move
            // of one system while it shows.
            QTabWidget *plotTabs = v.window->plotTabs();
            const ActionCost shown = timeChange(s, v, [&] { plotTabs->setCurrentWidget(v.spectrum); });
            const ActionCost moved = dragMoves(s, v, s.lines.value(11), 1);
            const double best = ceiling.best();
            printCost(state, "spectrum_shown", "Spectrum tab shown (curves)", shown, 1.0, kernel, best, cores);
            printSpectrumElements(state, "spectrum_shown", s, shown, kernel);
            printCost(state, "spectrum_move", "one move, the spectrum shown", moved, 0.5, kernel, best, cores);
            printSpectrumElements(state, "spectrum_move", s, moved, kernel);
            state.SetIterationTime(on.wall);
            continue;
        }
        if (qEnvironmentVariableIsSet("SHOWSCALE_ONLY_BROADBAND")) {
            const BroadbandCosts broad = timeBroadband(s, v, ceiling, band->currentIndex());
            std::printf("machine ceiling for %d tasks (best of the rounds between the actions): %.2fx\n", cores,
                        ceiling.best());
            reportBroadband(state, broad, kernel, ceiling.best(), cores);
            state.SetIterationTime(on.wall);
            continue;
        }
        if (const int drags = qEnvironmentVariableIntValue("SHOWSCALE_ONLY_DRAGS"); drags > 0) {
            // For profiles: only drags of 20 moves of one system, one after another, after switching on.
            for (int d = 0; d < drags; ++d) {
                const ActionCost c = dragMoves(s, v, s.lines.value(7), 20);
                printCost(state, "drag20", "drag of 20 moves (to the last map)", c, 20 * 0.016 + 1.0, kernel,
                          ceiling.best(), cores);
                printFirstMaps(state, "drag20", c, 0.1, ceiling.best());
                std::printf("%-34s first map per move (ms):", "");
                for (const double first : c.firstMaps)
                    std::printf(" %.0f", first * 1e3);
                std::printf("\n");
                printLongTurns(c);
            }
            state.SetIterationTime(on.wall);
            continue;
        }
        if (const int moves = qEnvironmentVariableIntValue("SHOWSCALE_ONLY_MOVES"); moves > 0) {
            // For profiles: only moves of one system, one after another, after
            // switching on; with the systems each move's build read.
            for (int m = 0; m < moves; ++m) {
                const int reads = s.simulation->buildCache().systemReads();
                const ActionCost c = dragMoves(s, v, s.lines.value(3), 1);
                printCost(state, "one_move", "one move of one system", c, 0.1, kernel, ceiling.best(), cores);
                std::printf("%-34s %9d systems read by its builds\n", "",
                            s.simulation->buildCache().systemReads() - reads);
            }
            state.SetIterationTime(on.wall);
            continue;
        }
        if (const int moves = qEnvironmentVariableIntValue("SHOWSCALE_ONLY_AREA_MOVES"); moves > 0) {
            // For profiles: only moves of one area, one after another, after switching on.
            for (int m = 1; m <= moves; ++m) {
                const ActionCost c = timeChange(s, v, [&] {
                    ListenerObjectMover mover(s.areas.value(2), QPointF(0, 0));
                    mover.moveTo(QPointF(0.5 * m, 0.25 * m));
                });
                printCost(state, "area_move", "one move of one area", c, 0.3, kernel, ceiling.best(), cores);
            }
            state.SetIterationTime(on.wall);
            continue;
        }
        const ActionCost oneMove = dragMoves(s, v, s.lines.value(3), 1);
        ceiling.sample();
        const ActionCost drag = dragMoves(s, v, s.lines.value(7), 20);
        ceiling.sample();
        const ActionCost area = timeChange(s, v, [&] {
            ListenerObjectMover mover(s.areas.value(2), QPointF(0, 0));
            mover.moveTo(QPointF(1.0, 0.5));
        });
        ceiling.sample();
        const int twelfth = band->currentIndex();
        const ActionCost newBand = timeChange(s, v, [&] { band->setCurrentIndex(twelfth + 1); });
        ceiling.sample();
        const ActionCost backBand = timeChange(s, v, [&] { band->setCurrentIndex(twelfth); });
        ceiling.sample();
        const ActionCost typeChange = timeChange(s, v, [&] { bandType->setCurrentIndex(Pxa::Din::Third); });
        ceiling.sample();
        // Back to the 1/12-octave band mapped before (the selector offers the
        // band nearest the third's centre first; both in one turn).
        const ActionCost typeBack = timeChange(s, v, [&] {
            bandType->setCurrentIndex(Pxa::Din::TwelfthOctave);
            band->setCurrentIndex(twelfth);
        });
        ceiling.sample();
        // The spectrum's tab shown (its area curves were held back while it
        // was hidden), a move of one system while it shows, and back.
        QTabWidget *plotTabs = v.window->plotTabs();
        QWidget *sideTab = plotTabs->currentWidget();
        const ActionCost spectrumShown = timeChange(s, v, [&] { plotTabs->setCurrentWidget(v.spectrum); });
        ceiling.sample();
        const ActionCost spectrumMove = dragMoves(s, v, s.lines.value(11), 1);
        ceiling.sample();
        timeChange(s, v, [&] { plotTabs->setCurrentWidget(sideTab); });
        // Switched off and on again, the maps and levels of before kept.
        timeChange(s, v, [&] { signal->setCurrentIndex(0); });
        ceiling.sample();
        const ActionCost onAgain = timeChange(s, v, [&] { signal->setCurrentIndex(1); });
        ceiling.sample();
        const bool withBroadband = !qEnvironmentVariableIsSet("SHOWSCALE_NO_BROADBAND");
        const BroadbandCosts broad = withBroadband ? timeBroadband(s, v, ceiling, twelfth) : BroadbandCosts();
        std::printf("machine ceiling for %d tasks (best of the rounds between the actions): %.2fx\n", cores,
                    ceiling.best());
        const double best = ceiling.best();
        // The full maps' figures, then the first map's (goal 0: none).
        const auto report = [&](const char *key, const char *what, const ActionCost &c, double goal, double firstGoal) {
            printCost(state, key, what, c, goal, kernel, best, cores);
            printFirstMaps(state, key, c, firstGoal, best);
        };
        report("switch_on", "Simulation Off -> On (after Open)", on, 1.0, 0.0);
        report("switch_on_again", "Simulation Off -> On again", onAgain, 1.0, 0.0);
        report("one_move", "one move of one system", oneMove, 0.1, 0.1);
        report("drag20", "drag of 20 moves (to the last map)", drag, 20 * 0.016 + 1.0, 0.1);
        {
            const double scaled = 8.0 / std::max(1.0, std::min(8.0, best));
            state.counters["drag20_full_after_release_ms"] = drag.fullAfterLast * 1e3;
            std::printf("%-34s %9.1f ms from the last move to the full maps; goal 1.00 s (%.2f s at this ceiling): %s\n",
                        "", drag.fullAfterLast * 1e3, scaled,
                        std::isnan(drag.fullAfterLast) ? "NOT met" : goalVerdict(drag.fullAfterLast, 1.0, scaled));
        }
        report("area_move", "one move of one area", area, 0.3, 0.0);
        report("band_new", "band change (not computed)", newBand, 1.0, 0.0);
        report("band_back", "band change (computed before)", backBand, 0.3, 0.0);
        report("type_change", "band type change 1/12 -> third", typeChange, 1.0, 0.0);
        report("type_back", "band type back to 1/12 (computed)", typeBack, 0.3, 0.0);
        report("spectrum_shown", "Spectrum tab shown (curves)", spectrumShown, 1.0, 0.0);
        printSpectrumElements(state, "spectrum_shown", s, spectrumShown, kernel);
        report("spectrum_move", "one move, the spectrum shown", spectrumMove, 0.5, 0.1);
        printSpectrumElements(state, "spectrum_move", s, spectrumMove, kernel);
        // What the user waits for, in the process's CPU time until every
        // computation has ended, against a new 1/12-octave band.
        if (newBand.cpuToEnd > 0.0) {
            const double move = oneMove.cpuToEnd / newBand.cpuToEnd, switchOn = on.cpuToEnd / newBand.cpuToEnd;
            const double again = onAgain.cpuToEnd / newBand.cpuToEnd;
            const double spectrum = spectrumMove.cpuToEnd / newBand.cpuToEnd;
            state.counters["move_x_new_band"] = move;
            state.counters["switch_on_x_new_band"] = switchOn;
            state.counters["switch_on_again_x_new_band"] = again;
            state.counters["spectrum_move_x_new_band"] = spectrum;
            const auto verdict = [](double x, double goal) { return x <= goal ? "met" : "NOT met"; };
            std::printf("Until every computation ended, against a new 1/12-octave band (%.2f CPU-s): one move %.2fx "
                        "(goal 0.15x: %s), switching on after Open %.2fx (goal 1.5x: %s), switching on again %.2fx "
                        "(goal 1.5x: %s), one move with the spectrum shown %.2fx (goal 0.5x: %s)\n",
                        newBand.cpuToEnd, move, verdict(move, 0.15), switchOn, verdict(switchOn, 1.5), again,
                        verdict(again, 1.5), spectrum, verdict(spectrum, 0.5));
        }
        g_moveCpuBySystems[systems] = oneMove.cpuToEnd;
        if (systems > 50 && g_moveCpuBySystems.count(50) > 0 && g_moveCpuBySystems[50] > 0.0) {
            const double x = oneMove.cpuToEnd / g_moveCpuBySystems[50];
            state.counters["move_x_50_systems"] = x;
            std::printf("One move of one system at %d systems %.2f CPU-s, %.2fx its CPU at 50 systems (%.2f CPU-s; "
                        "goal 1.2x: %s)\n",
                        systems, oneMove.cpuToEnd, x, g_moveCpuBySystems[50], x <= 1.2 ? "met" : "NOT met");
        }
        if (withBroadband)
            reportBroadband(state, broad, kernel, best, cores);
        state.SetIterationTime(on.wall);
        state.counters["cores"] = cores;
        state.counters["machine_ceiling"] = ceiling.best();
        state.counters["kernel_ns"] = kernel * 1e9;
        state.counters["new_memory_mib_per_s"] = newMemory;
    }
}
BENCHMARK(BM_ShowScaleLinesSixAreasTenPositions_ActionsUntilMapsOnScreen)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    g_previousHandler = qInstallMessageHandler(readMapLog);
    return runGuiBenchmarks(argc, argv, SHOW_BENCH_SOURCE_DIR,
                            QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\npxl.acoustics.maps.debug=true"));
}
