// The venue at show scale saved and opened again in the scenario tool's
// window (ZorSystemWindow with its standard parts, offscreen): the scenario of
// bench_showscale (showscalescenario.h) is saved as a project file, the tool
// is left with an empty scenario and the simulation switched on, and the file
// is opened as the user opens it (the window's openProjectFile). Timed in
// wall time from the open:
//  - until the tool is usable: the open has returned (the working scenario
//    holds the file's rows and its models and views are reset) and the event
//    loop has turned once (the window takes input again);
//  - until its maps are on screen: every audience area's map that the open
//    started has been reported to its view (a map of the top view finished
//    and not cancelled) and the views replotted.
// The process's CPU time over the spans is printed beside them.
//
// The anchor, in the same run: reading the saved file's rows, every row of
// every table through a connection of its own (one SELECT per table, every
// value read), in wall time (the best of three, before and after the open).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/prompt/prompter.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/topviewwidget.h"
#include "scenario/window/scenariowindowparts.h"
#include "scenario/window/zorsystemwindow.h"
#include "support/recordingprompter.h"
#include "guibenchmain.h"
#include "showscalescenario.h"
#include "threadtime.h"

namespace {

// Every row of every table of the file read through a connection of its own:
// seconds of wall time, and the rows read.
double readEveryRowSeconds(const QString &path, int *rowsRead)
{
    const QString name = QStringLiteral("show_scale_rows");
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery tables(db);
            tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table';"));
            QStringList names;
            while (tables.next())
                names.append(tables.value(0).toString());
            for (const QString &table : qAsConst(names)) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                query.exec(QStringLiteral("SELECT * FROM \"%1\";").arg(table));
                while (query.next()) {
                    const QSqlRecord record = query.record();
                    for (int c = 0; c < record.count(); ++c)
                        benchmark::DoNotOptimize(record.value(c).isNull());
                    ++rows;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    *rowsRead = rows;
    return clock.nsecsElapsed() * 1e-9;
}

// The watchers of the top view's area maps.
QList<QFutureWatcher<double> *> areaWatchers(Pxl::ScenarioDbManager &scenario, TopViewWidget *top)
{
    QList<QFutureWatcher<double> *> watchers;
    auto *listeners = scenario.listenerObjectsModel();
    for (int row = 0; listeners && row < listeners->rowCount(); ++row) {
        if (auto *area = qobject_cast<Pxl::ListenerAreaObject *>(listeners->objectAt(row))) {
            if (ListenerAreaPlotItem *item = top->areaItem(area))
                watchers.append(item->watcher());
        }
    }
    return watchers;
}

struct FileCheckCost
{
    double wall = 0.0;
    double cpu = 0.0; // the GUI thread's
};

// The tool's check of a file it opens, alone: the file opened as a scenario
// of its own and judged; the best of three in wall and in thread CPU time.
FileCheckCost timeFileCheck(Pxl::ScenarioDbManager &scenario, const QString &path)
{
    FileCheckCost best;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = threadSeconds();
        {
            const Pxl::ScenarioDbManager::Handle file = scenario.openReadOnly(path);
            benchmark::DoNotOptimize(file ? int(file->checkScenario()) : -1);
        }
        const double wall = clock.nsecsElapsed() * 1e-9;
        const double cpu = threadSeconds() - cpu0;
        best.wall = round == 0 ? wall : std::min(best.wall, wall);
        best.cpu = round == 0 ? cpu : std::min(best.cpu, cpu);
    }
    return best;
}

struct OpenCost
{
    double usable = 0.0;    // seconds until the open returned and the loop turned once
    double usableCpu = 0.0; // the process's CPU seconds until then
    double maps = 0.0;      // seconds until the last map was reported
    double mapsCpu = 0.0;
    int mapsShown = 0;
    int areas = 0;
    bool opened = false;
};

// Opens the file in the window and turns the event loop until no map has run
// for `quietMs` and 50 turns (at most `limitMs`). The top view's area items
// are made by the open; each one's watcher is followed from the turn it is
// first seen: a map it reports finished with its results (not cancelled) is a
// map shown then (the view's own slots, connected first, have replotted).
OpenCost openAndWait(ZorSystemWindow &window, Pxl::ScenarioDbManager &scenario, const QString &path,
                     int quietMs = 300, int limitMs = 600000)
{
    OpenCost cost;
    QElapsedTimer clock;
    const double cpu0 = processSeconds();
    const auto mapShown = [&] {
        cost.maps = clock.nsecsElapsed() * 1e-9;
        cost.mapsCpu = processSeconds() - cpu0;
        ++cost.mapsShown;
    };
    clock.start();
    window.openProjectFile(path, false);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    cost.usable = clock.nsecsElapsed() * 1e-9;
    cost.usableCpu = processSeconds() - cpu0;
    cost.opened = scenario.devicesModel() && !scenario.devicesModel()->loudspeakerSystems().isEmpty();

    QHash<QFutureWatcher<double> *, QMetaObject::Connection> followed;
    Pxl::Simulation *simulation = qobject_cast<Pxl::Simulation *>(scenario.simulation());
    QElapsedTimer quiet;
    quiet.start();
    int quietTurns = 0;
    for (;;) {
        bool running = simulation && simulation->isBuilding();
        const QList<QFutureWatcher<double> *> watchers = areaWatchers(scenario, window.topView());
        cost.areas = watchers.size();
        for (QFutureWatcher<double> *watcher : watchers) {
            if (!followed.contains(watcher)) {
                // A map finished before the watcher was seen was shown then.
                if (watcher->isFinished() && !watcher->isCanceled() && watcher->future().resultCount() > 0)
                    mapShown();
                followed.insert(watcher, QObject::connect(watcher, &QFutureWatcherBase::finished, [&, watcher] {
                                    if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
                                        mapShown();
                                }));
            }
            running = running || watcher->isRunning();
        }
        if (running) {
            quiet.restart();
            quietTurns = 0;
        } else {
            ++quietTurns;
        }
        if ((quiet.elapsed() > quietMs && quietTurns >= 50) || clock.elapsed() > limitMs)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (const QMetaObject::Connection &connection : qAsConst(followed))
        QObject::disconnect(connection);
    return cost;
}

void BM_ShowScaleSavedAndOpened_ToolUsableAndMapsOnScreen(benchmark::State &state)
{
    auto prompter = std::make_unique<RecordingPrompter>();
    RecordingPrompter *boxes = prompter.get();
    boxes->answer = QMessageBox::Discard;
    std::unique_ptr<PxaGui::Prompter> previous = PxaGui::Prompter::install(std::move(prompter));
    for (auto _ : state) {
        ShowScenario s;
        // Every system fed by the virtual matrix, as the program routes a
        // system it adds (the tool refuses a file whose routing lacks a
        // system's input).
        {
            QSqlQuery routing(s.manager->database());
            for (Pxl::LoudspeakerSystemObject *line : qAsConst(s.lines)) {
                routing.prepare(QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, "
                                               "in_port_id, connection_type) VALUES (1, 'vm.direct', ?, 'system', "
                                               "'unknown');"));
                routing.addBindValue(line->id());
                routing.exec();
            }
        }
        // The show saved as a project file, as the tool's save writes it.
        const QString show = s.folder.filePath(QStringLiteral("show.hyp"));
        QString reason;
        if (!s.manager->saveTo(show, &reason)) {
            state.SkipWithError(qPrintable(QStringLiteral("the show could not be saved: ") + reason));
            break;
        }
        // The tool starts from an empty scenario (the show's rows deleted).
        QStringList emptyRows;
        for (const QString &row : showScaleRows()) {
            if (!row.startsWith(QLatin1String("INSERT")))
                emptyRows.append(row);
        }
        const QString empty = s.folder.filePath(QStringLiteral("empty.hyp"));
        QString error;
        if (!ScenarioFiles::makeScenarioFile(empty, 17, emptyRows, &error) || !s.manager->loadFromFile(empty)) {
            state.SkipWithError("the empty scenario could not be opened");
            break;
        }
        ScenarioWindowServices services;
        services.scenario = s.manager.get();
        services.configuration = s.configuration.get();
        services.rescueFolder = s.folder.filePath(QStringLiteral("rescue"));
        ZorSystemWindow window(services, ScenarioWindowParts::standard());
        window.show();
        QElapsedTimer exposing;
        exposing.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto *signal = window.topView()->findChild<QComboBox *>(QStringLiteral("signalBox"));
        if (!signal) {
            state.SkipWithError("the top view has no simulation switch");
            break;
        }
        signal->setCurrentIndex(1);
        for (int turn = 0; turn < 50; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        // Where the time until usable goes: the tool first opens the file as
        // a scenario of its own and judges it (all its objects made), then
        // loads it into the working scenario (rows copied, models reset) and
        // the window follows. The check alone, the best of three rounds
        // before the open.
        const FileCheckCost check = timeFileCheck(*s.manager, show);
        int rows = 0;
        double anchor = readEveryRowSeconds(show, &rows);
        anchor = std::min(anchor, readEveryRowSeconds(show, &rows));
        const OpenCost open = openAndWait(window, *s.manager, show);
        anchor = std::min(anchor, readEveryRowSeconds(show, &rows));
        // The question about the current state (answered "Discard", as a user
        // opening a file over a state of no worth) is the only box expected.
        bool refused = false;
        for (const RecordingPrompter::Box &box : qAsConst(boxes->boxes))
            refused = refused || box.icon != QMessageBox::Question;
        if (!open.opened || refused) {
            const Pxl::ScenarioDbManager::Handle file = s.manager->openReadOnly(show);
            const int fileState = file ? int(file->checkScenario()) : -1;
            state.SkipWithError(qPrintable(QStringLiteral("the show did not open (file state %1): %2")
                                               .arg(fileState)
                                               .arg(boxes->describeBoxes())));
            break;
        }
        state.counters["file_check_ms"] = check.wall * 1e3;
        state.counters["file_check_cpu_ms"] = check.cpu * 1e3;
        state.SetIterationTime(open.maps > 0.0 ? open.maps : open.usable);
        state.counters["usable_ms"] = open.usable * 1e3;
        state.counters["usable_cpu_s"] = open.usableCpu;
        state.counters["maps_ms"] = open.maps * 1e3;
        state.counters["maps_cpu_s"] = open.mapsCpu;
        state.counters["maps_shown"] = open.mapsShown;
        state.counters["rows"] = rows;
        state.counters["anchor_ms"] = anchor * 1e3;
        state.counters["usable_x_anchor"] = open.usable / anchor;
        state.counters["maps_x_anchor"] = open.maps / anchor;
        std::printf("Show scale saved and opened (%d systems, %d areas, %d rows in the file): tool usable after "
                    "%.1f ms wall (%.2f CPU-s), %.2fx the file's rows read (%.2f ms); its maps on screen after "
                    "%.1f ms wall (%.2f CPU-s, %d maps), %.0fx the rows read; of the time until usable, the file "
                    "opened as a scenario of its own and judged (the tool's check before it loads) alone takes %.1f ms "
                    "wall, %.1f ms of the GUI thread's CPU time\n",
                    int(s.manager->devicesModel()->loudspeakerSystems().size()), open.areas, rows, open.usable * 1e3,
                    open.usableCpu, open.usable / anchor, anchor * 1e3, open.maps * 1e3, open.mapsCpu,
                    open.mapsShown, open.maps / anchor, check.wall * 1e3, check.cpu * 1e3);
    }
    PxaGui::Prompter::install(std::move(previous));
}
BENCHMARK(BM_ShowScaleSavedAndOpened_ToolUsableAndMapsOnScreen)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv, SHOW_BENCH_SOURCE_DIR,
                            QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
}
