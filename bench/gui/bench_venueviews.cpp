// Dragging a loudspeaker system with the venue views open: one line array of
// 16 cabinets moved over 200 mouse moves in a scenario of 50 arrays, 20
// audience areas and 30 listener positions, with the top view and the side
// view shown on the offscreen platform and a simulation that answers at once.
// The anchor, in the same run, is the same 200 moves with no view open (the
// writes and the objects' own signals). Timed per move in CPU time of this
// thread; the goal is one 60 Hz frame (16 ms) per move with the views.
// No speaker library is installed here, so the cabinets have no outlines to
// draw: the figure covers the views' items, maps and replots.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

#include "gui/scenario/fakevenuesimulation.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "scenario/venue/movers.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/topviewwidget.h"
#include "support/scenariofiles.h"
#include "threadtime.h"

namespace {

QStringList venueBenchRows()
{
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
                     QStringLiteral("DELETE FROM line_array_component;"),
                     QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                     QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                     QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
                     QStringLiteral("DELETE FROM preset_device_spec_component;"),
                     QStringLiteral("DELETE FROM preset_device_spec;"),
                     QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
                     QStringLiteral("DELETE FROM listener_object_average;"),
                     QStringLiteral("DELETE FROM listener_object_geometry;"),
                     QStringLiteral("DELETE FROM listener_object;")};
    int component = 100;
    for (int a = 0; a < 50; ++a) {
        const int id = 10 + a;
        rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'Array %2', NULL);").arg(id).arg(a)
             << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                               "dir_phi, gain) VALUES (%1, 'LA12', %2, %3, 8, %4, 0);")
                    .arg(id)
                    .arg((a % 10) * 6.0 - 30.0)
                    .arg((a / 10) * 8.0 - 20.0)
                    .arg((a * 37) % 360);
        for (int c = 0; c < 16; ++c)
            rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, 'LA.box', 0, 0, 0);")
                        .arg(component++)
                        .arg(id);
    }
    return rows;
}

struct VenueBenchScenario
{
    VenueBenchScenario()
    {
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString());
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
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    Pxl::ScenarioModelRegistry::Makers before;
    Pxl::ScenarioDbManager::Handle manager;
    Pxl::LoudspeakerSystemObject *dragged = nullptr;
};

// CPU seconds of 200 moves of the array, each followed by the events it posts.
double venueBenchDrag(Pxl::LoudspeakerSystemObject *system)
{
    SpeakerMover mover(system, QPointF(0, 0));
    const double start = threadSeconds();
    for (int move = 1; move <= 200; ++move) {
        mover.moveTo(QPointF(0.05 * move, 0.02 * move));
        QCoreApplication::processEvents();
    }
    const double seconds = threadSeconds() - start;
    mover.restore();
    QCoreApplication::processEvents();
    return seconds;
}

void BM_VenueDragOneArray200MovesBothViewsVsNoView(benchmark::State &state)
{
    VenueBenchScenario scenario;
    FakeVenueSimulation simulation;
    simulation.enabled = true;
    QWidget window;
    auto *top = new TopViewWidget(scenario.manager.get(), &simulation, &window);
    auto *side = new SideViewWidget(scenario.manager.get(), &simulation, &window);
    top->setGeometry(0, 0, 800, 600);
    side->setGeometry(0, 600, 800, 400);
    window.resize(800, 1000);
    window.show();
    side->setEditedObject(scenario.dragged);
    QCoreApplication::processEvents();

    double withViews = 0.0;
    double anchor = 0.0;
    for (auto _ : state) {
        const double views = venueBenchDrag(scenario.dragged);
        window.hide();
        // The anchor: the same moves with the views gone.
        top->setParent(nullptr);
        side->setParent(nullptr);
        std::unique_ptr<TopViewWidget> heldTop(top);
        std::unique_ptr<SideViewWidget> heldSide(side);
        heldTop.reset();
        heldSide.reset();
        const double alone = venueBenchDrag(scenario.dragged);
        top = new TopViewWidget(scenario.manager.get(), &simulation, &window);
        side = new SideViewWidget(scenario.manager.get(), &simulation, &window);
        top->setGeometry(0, 0, 800, 600);
        side->setGeometry(0, 600, 800, 400);
        window.show();
        side->setEditedObject(scenario.dragged);
        QCoreApplication::processEvents();
        state.SetIterationTime(views / 200.0);
        withViews += views;
        anchor += alone;
    }
    const double moves = 200.0 * double(state.iterations());
    state.counters["per_move_ms"] = moves > 0 ? withViews * 1e3 / moves : 0.0;
    state.counters["anchor_per_move_ms"] = moves > 0 ? anchor * 1e3 / moves : 0.0;
    state.counters["x_anchor"] = anchor > 0.0 ? withViews / anchor : 0.0;
    state.counters["goal_ms"] = 16.0;
}
BENCHMARK(BM_VenueDragOneArray200MovesBothViewsVsNoView)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\npxa.*.info=false\n*.warning=false"));
    Pxl::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
