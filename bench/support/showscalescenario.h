#pragma once

// The venue at show scale, built through the program's own objects (the
// scenario of bench_showscale, shared with the benchmarks of its file): the
// demo speaker definition built from tests/support/dsdsources by the
// program's definition builder and installed in a speaker library model, a
// working scenario of 50 line systems of five boxes (250 components) and five
// audience areas, one of each shape, with the real simulation. Needs the
// program's definition builder (halcyra_app) and the test support's folders.
// A user's scenario (UserMade) is made as the program makes it: the default
// "Line" added once through the devices model's add path (with the DSP and
// routing rows and the auto-EQ link that path writes), copied into as many
// systems as asked (50 unless told), each placed in rows of 25 and aimed at
// the middle of the areas; a sixth area (a trapezium with its own widths) and
// ten listener positions added through the listener objects model's add path.

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cmath>
#include <memory>

#include "emptyscenariorows.h"
#include "dsdbuilder.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/soundfield/simulation.h"
#include "support/hysdfiles.h"
#include "support/scenariofiles.h"

constexpr int kSystems = 50;
constexpr int kBoxesPerSystem = 5;
constexpr int kAreasPerShape = 1;
constexpr int kListenerPositions = 10;

inline QStringList showScaleRows()
{
    QStringList rows = emptyScenarioRows();
    for (int s = 0; s < kSystems; ++s) {
        const int id = 10 + s;
        // Two rows of 25 systems along the stage, 8 m up, facing the audience.
        rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'Line %2', NULL);").arg(id).arg(s)
             << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                               "dir_phi, gain, is_mute, is_solo) VALUES (%1, 'kv.demo.line', %2, %3, 8, 90, 0, 0, 0);")
                    .arg(id)
                    .arg((s % 25) * 2.4 - 30.0)
                    .arg((s / 25) * 3.0 - 4.0);
        for (int c = 0; c < kBoxesPerSystem; ++c)
            rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                                   "filter_setting) VALUES (%1, 'kv.demo.box', %2, 0, 0);")
                        .arg(id)
                        .arg(2 * c);
    }
    return rows;
}

// The demo definition as the program's script mode builds it from the sources.
inline QString buildDemoDefinition(const QDir &folder)
{
    qputenv("SPEAKERLIBDIR", HalcyraTest::definitionSourceFolder().toUtf8());
    folder.mkpath(QStringLiteral("dsd_forge"));
    folder.mkpath(QStringLiteral("data/speaker_library"));
    const QString target = folder.filePath(QStringLiteral("data/speaker_library/kv.demo"));
    Ovu::buildDsdArchive(folder.filePath(QStringLiteral("dsd_forge/kv.demo")), target);
    return target;
}

struct ShowScenario
{
    enum Making { Rows, UserMade };

    explicit ShowScenario(Making making = Rows, int systems = kSystems)
    {
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        buildDemoDefinition(QDir(folder.path()));
        speakers = std::make_unique<Pxl::SpeakerLibraryModel>(QDir(folder.filePath(QStringLiteral("data"))),
                                                              registry.get(), nullptr, QString());
        if (speakers->systemCategory(QStringLiteral("kv.demo.line")) != 3)
            qFatal("show scale: the demo definition is not installed");
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = speakers.get();
        configuration->setLibraries(libraries);
        before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        Pxl::Simulation::registerMaker();
        const QString path = folder.filePath(QStringLiteral("show.db"));
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, making == Rows ? showScaleRows() : emptyScenarioRows(), &error))
            qFatal("show scale: %s", qPrintable(error));
        manager = Pxl::ScenarioDbManager::openStateDatabase(*configuration, path);
        simulation = manager ? qobject_cast<Pxl::Simulation *>(manager->simulation()) : nullptr;
        if (!simulation)
            qFatal("show scale: no simulation");
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel());
        // One area of each of the five shapes in front of the stage.
        for (int i = 0; i < 5 * kAreasPerShape; ++i) {
            auto *area = qobject_cast<Pxl::ListenerAreaObject *>(
                listeners->objectAt(listeners->rowOfId(listeners->addListenerObject(1 + i % 5))));
            area->setValue(QStringLiteral("pos_x"), (i % 5) * 12.0 - 24.0);
            area->setValue(QStringLiteral("pos_y"), 10.0 + (i / 5) * 14.0 + (i % 2) * 12.0);
        }
        if (making == UserMade) {
            addListenersAsTheUserDoes(listeners);
            addLinesAsTheUserDoes(systems);
        }
        readObjects();
    }

    // The systems, areas and positions of the working scenario as its models
    // hold them now (an opened file makes new objects).
    void readObjects()
    {
        simulation = qobject_cast<Pxl::Simulation *>(manager->simulation());
        lines = manager->devicesModel()->loudspeakerSystems();
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel());
        areas.clear();
        positions.clear();
        for (Pxl::ListenerAreaObject *area : listeners->listenerAreas())
            areas.append(area);
        for (Pxl::ListenerPosition *position : listeners->listenerPositions())
            positions.append(position);
    }

    // A sixth area behind the others, a trapezium widening towards its back,
    // and the listener positions spread over the audience, 1.6 m up.
    void addListenersAsTheUserDoes(Pxl::ListenerObjectsModel *listeners)
    {
        auto *sixth = qobject_cast<Pxl::ListenerAreaObject *>(
            listeners->objectAt(listeners->rowOfId(listeners->addListenerObject(2))));
        if (!sixth)
            qFatal("show scale: the sixth area could not be added");
        sixth->setValue(QStringLiteral("pos_x"), -6.0);
        sixth->setValue(QStringLiteral("pos_y"), 36.0);
        sixth->setValue(QStringLiteral("geom.pos_x"), 8.0);
        sixth->setValue(QStringLiteral("geom.pos_y"), 14.0);
        sixth->setValue(QStringLiteral("geom2.pos_y"), 24.0);
        for (int p = 0; p < kListenerPositions; ++p) {
            auto *position = qobject_cast<Pxl::ListenerPosition *>(
                listeners->objectAt(listeners->rowOfId(listeners->addListenerObject(0))));
            if (!position)
                qFatal("show scale: a listener position could not be added");
            position->setValue(QStringLiteral("pos_x"), (p % 5) * 10.0 - 20.0);
            position->setValue(QStringLiteral("pos_y"), 12.0 + (p / 5) * 16.0 + (p % 2) * 3.0);
        }
    }

    // The default "Line" added once, copied, and every system placed in rows
    // of 25 along the stage, 8 m up, aimed at the middle of the areas.
    void addLinesAsTheUserDoes(int systems)
    {
        Pxl::DevicesModel *devices = manager->devicesModel();
        const int first = devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"), QStringLiteral("Line"));
        Pxl::DeviceObject *line = devices->deviceObjectAt(devices->rowOfId(first));
        if (!line)
            qFatal("show scale: the Line could not be added");
        for (int s = 1; s < systems; ++s) {
            if (devices->cloneDevice(line) < 0)
                qFatal("show scale: a copy of the Line could not be made");
        }
        const QList<Pxl::LoudspeakerSystemObject *> placed = devices->loudspeakerSystems();
        const double aimX = 0.0, aimY = 15.0;
        for (int s = 0; s < placed.size(); ++s) {
            const double x = (s % 25) * 2.4 - 30.0, y = (s / 25) * 3.0 - 4.0;
            Pxl::LoudspeakerSystemObject *system = placed[s];
            system->setValue(QStringLiteral("ls.pos_x"), x);
            system->setValue(QStringLiteral("ls.pos_y"), y);
            system->setValue(QStringLiteral("ls.pos_z"), 8.0);
            // A system's main axis points along (cos phi, -sin phi) in the plan.
            system->setValue(QStringLiteral("ls.dir_phi"), std::atan2(-(aimY - y), aimX - x) * 180.0 / M_PI);
        }
    }
    ~ShowScenario()
    {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(before);
    }

    QTemporaryDir folder;
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::SpeakerLibraryModel> speakers;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    Pxl::ScenarioModelRegistry::Makers before;
    Pxl::ScenarioDbManager::Handle manager;
    Pxl::Simulation *simulation = nullptr;
    QList<Pxl::ListenerAreaObject *> areas;
    QList<Pxl::LoudspeakerSystemObject *> lines;
    QList<Pxl::ListenerPosition *> positions;
};
