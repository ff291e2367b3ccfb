// Dragging a loudspeaker system with the venue views open: one line array of
// 16 cabinets moved over 200 mouse moves in a scenario of 50 arrays, 20
// audience areas and 30 listener positions, with the top view and the side
// view shown on the offscreen platform and a simulation that answers at once.
// The cabinets' definitions hold a wireframe of a curved-front line-array
// cabinet (CabinetEdges edges), so every cabinet draws its outlines.
// Each move is timed in the GUI thread's wall time from the move to the end
// of the events it posts (the views' updates and repaints): the worst move is
// the figure, goal one 60 Hz frame (16 ms); the mean (wall and the thread's
// CPU time, which a loaded machine does not inflate) is printed beside it, and
// beside that the anchor, in the same run: the same 200 moves with no view
// open (the writes and the objects' own signals). The drag starts once the
// shown views have finished the work their showing started.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "emptyscenariorows.h"
#include "gui/scenario/fakevenuesimulation.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "scenario/venue/loudspeakerplotitem.h"
#include "scenario/venue/movers.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/topviewwidget.h"
#include "support/riggingspeakerlibrary.h"
#include "support/scenariofiles.h"
#include "threadtime.h"
#include "guibenchmain.h"

#include <qwt_plot_canvas.h>

namespace {

// A line-array cabinet's wireframe as a definition holds it: 1.2 m wide, 0.36
// m high and 0.55 m deep, its front curved in 24 segments, with the front's
// vertical edges, the rear box and 24 grille bars.
constexpr int CabinetSegments = 24;
constexpr int CabinetEdges = 2 * CabinetSegments + (CabinetSegments + 1) + 2 * 4 + 4 + CabinetSegments;

QByteArray cabinetWireframe()
{
    QStringList edges;
    const auto point = [](double x, double y, double z) { return QStringLiteral("[%1, %2, %3]").arg(x).arg(y).arg(z); };
    const auto edge = [&](const QString &a, const QString &b) { edges << QStringLiteral("[%1, %2]").arg(a, b); };
    const auto front = [](int i) { return -0.6 + 1.2 * i / CabinetSegments; };
    const auto bulge = [](double y) { return 0.08 * (1.0 - (y / 0.6) * (y / 0.6)); };
    for (double z : {0.0, 0.36}) {
        for (int i = 0; i < CabinetSegments; ++i) {
            const double y0 = front(i), y1 = front(i + 1);
            edge(point(bulge(y0), y0, z), point(bulge(y1), y1, z));
        }
    }
    for (int i = 0; i <= CabinetSegments; ++i)
        edge(point(bulge(front(i)), front(i), 0.0), point(bulge(front(i)), front(i), 0.36));
    // The rear box: its two outlines, and the sides' edges to the front.
    for (double z : {0.0, 0.36}) {
        edge(point(-0.55, -0.4, z), point(-0.55, 0.4, z));
        edge(point(-0.55, 0.4, z), point(0.0, 0.6, z));
        edge(point(-0.55, -0.4, z), point(0.0, -0.6, z));
        edge(point(-0.2, -0.5, z), point(-0.2, 0.5, z));
    }
    for (double y : {-0.4, 0.4})
        edge(point(-0.55, y, 0.0), point(-0.55, y, 0.36));
    for (double y : {-0.5, 0.5})
        edge(point(-0.2, y, 0.0), point(-0.2, y, 0.36));
    for (int i = 0; i < CabinetSegments; ++i) {
        const double y = front(i) + 0.6 / CabinetSegments;
        edge(point(bulge(y) + 0.005, y, 0.02), point(bulge(y) + 0.005, y, 0.34));
    }
    if (edges.size() != CabinetEdges)
        qFatal("bench cabinet: %d edges", int(edges.size()));
    return QStringLiteral(R"({"format_version": 1, "edges": [%1]})").arg(edges.join(QStringLiteral(", "))).toUtf8();
}

QStringList venueBenchRows()
{
    QStringList rows = emptyScenarioRows();
    int component = 100;
    for (int a = 0; a < 50; ++a) {
        const int id = 10 + a;
        rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'Array %2', NULL);").arg(id).arg(a)
             << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                               "dir_phi, gain) VALUES (%1, 'RG', %2, %3, 8, %4, 0);")
                    .arg(id)
                    .arg((a % 10) * 6.0 - 30.0)
                    .arg((a / 10) * 8.0 - 20.0)
                    .arg((a * 37) % 360);
        for (int c = 0; c < 16; ++c)
            rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, 'RG.mid', 0, 0, 0);")
                        .arg(component++)
                        .arg(id);
    }
    return rows;
}

struct VenueBenchScenario
{
    VenueBenchScenario() : library(-1.0, 0.4, cabinetWireframe())
    {
        library.systems[QStringLiteral("RG")].maxComponents = 16;
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = &library;
        configuration->setLibraries(libraries);
        before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        const QString path = folder.filePath(QStringLiteral("venue.db"));
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, venueBenchRows(), &error))
            qFatal("bench scenario: %s", qPrintable(error));
        manager = Pxl::ScenarioDbManager::openStateDatabase(*configuration, path);
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel());
        for (int i = 0; i < 20; ++i) {
            auto *area = qobject_cast<Pxl::ListenerAreaObject *>(
                listeners->objectAt(listeners->rowOfId(listeners->addListenerObject(1 + i % 5))));
            area->setValue(QStringLiteral("pos_x"), (i % 5) * 14.0 - 35.0);
            area->setValue(QStringLiteral("pos_y"), (i / 5) * 14.0 + 20.0);
        }
        for (int i = 0; i < 30; ++i) {
            Pxl::AbstractPersistentObject *position =
                listeners->objectAt(listeners->rowOfId(listeners->addListenerObject(0)));
            position->setValue(QStringLiteral("pos_x"), (i % 6) * 5.0 - 15.0);
            position->setValue(QStringLiteral("pos_y"), (i / 6) * 5.0 + 22.0);
        }
        dragged = manager->devicesModel()->loudspeakerSystems().value(0);
    }
    ~VenueBenchScenario()
    {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(before);
    }

    QTemporaryDir folder;
    HalcyraTest::RiggingSpeakerLibrary library;
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    Pxl::ScenarioModelRegistry::Makers before;
    Pxl::ScenarioDbManager::Handle manager;
    Pxl::LoudspeakerSystemObject *dragged = nullptr;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Lets freshly shown views finish what their showing started (their first
// maps, the layout, the repaints those bring) before a drag is timed, as
// they have when the user reaches for an object: events are processed until
// neither canvas has painted for 100 ms, at most 3 s.
void settleViews(const QList<QWidget *> &canvases)
{
    PaintCounter counter;
    for (QWidget *canvas : canvases)
        canvas->installEventFilter(&counter);
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    int seen = -1;
    while (quiet.elapsed() < 100 && total.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (counter.paints != seen) {
            seen = counter.paints;
            quiet.restart();
        }
    }
    for (QWidget *canvas : canvases)
        canvas->removeEventFilter(&counter);
}

// With VENUE_BENCH_SHOTS naming a folder, the two views' canvases are saved
// there as PNG files (to compare the drawings of two builds).
void saveViewShots(QWidget *top, QWidget *side, const char *when)
{
    const QString folder = qEnvironmentVariable("VENUE_BENCH_SHOTS");
    if (folder.isEmpty())
        return;
    for (const auto &[view, name] : {std::pair<QWidget *, const char *>{top, "top"}, {side, "side"}}) {
        const QString path = QDir(folder).filePath(QStringLiteral("venue_bench_%1_%2.png").arg(QLatin1String(name),
                                                                                               QLatin1String(when)));
        if (!view->grab().save(path))
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    }
}

struct VenueDragTimes
{
    double worst = 0.0; // wall seconds of the slowest move
    double wall = 0.0;  // wall seconds of all moves
    double cpu = 0.0;   // the thread's CPU seconds of all moves
};

// 200 moves of the array, each timed from the move to the end of the events
// it posts.
VenueDragTimes venueBenchDrag(Pxl::LoudspeakerSystemObject *system)
{
    SpeakerMover mover(system, QPointF(0, 0));
    VenueDragTimes times;
    QElapsedTimer timer;
    const double cpu0 = threadSeconds();
    for (int move = 1; move <= 200; ++move) {
        timer.start();
        mover.moveTo(QPointF(0.05 * move, 0.02 * move));
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() * 1e-9;
        times.worst = std::max(times.worst, seconds);
        times.wall += seconds;
    }
    times.cpu = threadSeconds() - cpu0;
    mover.restore();
    QCoreApplication::processEvents();
    return times;
}

void BM_VenueDragOneArray200MovesBothViewsWithOutlinesVsNoView(benchmark::State &state)
{
    VenueBenchScenario scenario;
    FakeVenueSimulation simulation;
    simulation.enabled = true;
    // As the program's simulation does, the maps' levels are computed on the
    // thread pool: the GUI thread asks and draws what comes back.
    simulation.answer = FakeVenueSimulation::OnPool;
    QWidget window;
    auto *top = new TopViewWidget(scenario.manager.get(), &simulation, &window);
    auto *side = new SideViewWidget(scenario.manager.get(), &simulation, &window);
    top->setGeometry(0, 0, 800, 600);
    side->setGeometry(0, 600, 800, 400);
    window.resize(800, 1000);
    window.show();
    side->setEditedObject(scenario.dragged);
    settleViews({top->canvas(), side->canvas()});
    saveViewShots(top->canvas(), side->canvas(), "shown");
    const LoudspeakerPlotItem *item = top->speakerItem(scenario.dragged);
    const int outlines = item ? item->outlineCount() : 0;
    if (outlines == 0) {
        state.SkipWithError("the dragged array draws no outlines");
        return;
    }

    double worst = 0.0, wall = 0.0, cpu = 0.0, anchorWorst = 0.0, anchor = 0.0;
    bool saved = false;
    for (auto _ : state) {
        const VenueDragTimes views = venueBenchDrag(scenario.dragged);
        if (!saved) {
            saveViewShots(top->canvas(), side->canvas(), "after_drag");
            saved = true;
        }
        window.hide();
        // The anchor: the same moves with the views gone.
        top->setParent(nullptr);
        side->setParent(nullptr);
        std::unique_ptr<TopViewWidget> heldTop(top);
        std::unique_ptr<SideViewWidget> heldSide(side);
        heldTop.reset();
        heldSide.reset();
        const VenueDragTimes alone = venueBenchDrag(scenario.dragged);
        top = new TopViewWidget(scenario.manager.get(), &simulation, &window);
        side = new SideViewWidget(scenario.manager.get(), &simulation, &window);
        top->setGeometry(0, 0, 800, 600);
        side->setGeometry(0, 600, 800, 400);
        window.show();
        side->setEditedObject(scenario.dragged);
        settleViews({top->canvas(), side->canvas()});
        state.SetIterationTime(views.worst);
        worst = std::max(worst, views.worst);
        wall += views.wall;
        cpu += views.cpu;
        anchorWorst = std::max(anchorWorst, alone.worst);
        anchor += alone.wall;
    }
    const double moves = 200.0 * double(state.iterations());
    state.counters["outlines"] = outlines;
    state.counters["worst_move_ms"] = worst * 1e3;
    state.counters["mean_move_ms"] = wall * 1e3 / moves;
    state.counters["mean_move_cpu_ms"] = cpu * 1e3 / moves;
    state.counters["anchor_worst_move_ms"] = anchorWorst * 1e3;
    state.counters["anchor_mean_move_ms"] = anchor * 1e3 / moves;
    state.counters["x_anchor"] = anchor > 0.0 ? wall / anchor : 0.0;
    std::printf("Venue drag with both views, %d outlines of %d edges on the dragged array: worst move %.1f ms wall "
                "(goal < 16 ms: %s), mean %.2f ms (%.2f ms CPU time); without views worst %.1f ms, mean %.2f ms "
                "(%.1fx)\n",
                outlines, CabinetEdges, worst * 1e3, worst < 0.016 ? "met" : "NOT met", wall * 1e3 / moves,
                cpu * 1e3 / moves,
                anchorWorst * 1e3, anchor * 1e3 / moves, anchor > 0.0 ? wall / anchor : 0.0);
}
BENCHMARK(BM_VenueDragOneArray200MovesBothViewsWithOutlinesVsNoView)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv, VENUE_BENCH_SOURCE_DIR, QStringLiteral("*.debug=false\npxa.*.info=false\n*.warning=false"));
}
