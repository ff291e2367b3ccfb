#pragma once

// A scenario for the simulation tests: a working scenario database in a
// temporary folder made from the scenario file scripts, its real object
// models and the simulation, with a speaker library whose one speaker
// component ("PA.line") is a vertical column of pistons, and whose "PA.measured"
// is a box of one measured radiator.

#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/core/exception.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/acoustics/excitationspectra.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/speakers/speakercomponentdescription.h"
#include "pxl/soundfield/simulation.h"
#include "pxl/userpresets/pup.h"
#include "support/conditionwait.h"
#include "support/dspdefinitionfiles.h"
#include "support/installeddsplibrary.h"
#include "support/measurementfiles.h"
#include "support/scenariofiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <map>
#include <cmath>
#include <complex>
#include <memory>
#include <optional>
#include <vector>
#include <sstream>

namespace SimulationTest {

constexpr double kPistonRadius = 0.04;
constexpr double kPistonSpacing = 0.05;

// Piston i of the column sits i * spacing above the component's origin,
// facing +x.
// A rating (maximum power times impedance, V^2) lets an input signal find
// the level at which the pistons reach it.
inline Pxa::CompositeRadiator pistonColumn(int count, std::optional<double> ratedVoltageSquared = std::nullopt)
{
    Pxa::CompositeRadiator column;
    for (int i = 0; i < count; ++i) {
        auto piston = std::make_unique<Pxa::PistonRadiator>(kPistonRadius);
        piston->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, kPistonSpacing * i}, false));
        piston->setRatedVoltageSquared(ratedVoltageSquared);
        column.addRadiator(std::move(piston));
    }
    return column;
}

// A point source of flat response: p = e^(-jkr) / r.
class MonopoleRadiator : public Pxa::Radiator
{
public:
    MonopoleRadiator() = default;
    MonopoleRadiator(const MonopoleRadiator &other) : Pxa::Radiator(other) {}
    std::unique_ptr<Pxa::Radiator> clone() const override { return std::make_unique<MonopoleRadiator>(*this); }
    Pxa::Responses responses(const std::vector<double> &omegas, const Pxa::Point &local) const override
    {
        const double r = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
        const double c = environment() ? environment()->speedOfSound() : 343.0;
        Pxa::Responses p(omegas.size());
        for (std::size_t k = 0; k < omegas.size(); ++k)
            p[k] = std::polar(1.0 / r, -omegas[k] * r / c);
        return p;
    }
};

// A measured box ("PA.measured"): one radiator on a quarter measurement of
// eight third-octave bands, through a high-shelf filter; every build shares
// the one measurement, as a library's builds do.
inline Pxa::CompositeRadiator measuredBox()
{
    static const Pxa::RadiatorMeasurementPtr measurement = [] {
        const Pxa::AzimuthRange range = Pxa::AzimuthRange::of(Pxa::MeasurementSymmetry::Quarter);
        const std::string bytes = HalcyraTest::datFileBytes(
            range, 15, 10, 8, [](int a, int h, int b) { return 1.0f / (1.0f + 0.02f * float(h)) + 0.001f * float(a + b); },
            [](int, int h, int b) { return 0.01f * float(h) + 0.3f * float(b); });
        return std::make_shared<Pxa::RadiatorMeasurementDat>(Pxa::MeasurementSymmetry::Quarter,
                                                              std::make_unique<std::istringstream>(bytes), 15, 10,
                                                              2.83, Pxa::FractionalOctaveBands(8, -12, 3), 0.0);
    }();
    static const Pxa::FilterPtr shelf = std::make_shared<Pxa::BiquadFilter>(9000.0, 8, 0.7, 2.0);
    Pxa::CompositeRadiator box;
    auto member = std::make_unique<Pxa::MeasuredRadiator>(measurement);
    member->setFilter(shelf);
    box.addRadiator(std::move(member));
    return box;
}

// The beam-steering line "BL" (category 3, DSP type 273): boxes "BL.box" of
// two point sources, the upper one (element 0) at the box's origin and the
// lower one (element 1) kBeamElementDrop below it, each box driven by one DSP
// of two channels that drive elements 1 and 0 in this order; "BL.base" is a
// frame that a ground stack stands on.
constexpr double kBeamElementDrop = 1.0;

class PistonSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    // The flag of the "BL" description: its channels are routed from the
    // bottom component up.
    bool beamFromBottom = false;
    std::atomic<int> pistons{8};
    // The pistons' rating; none unless a test sets one before the builds.
    std::optional<double> pistonRating;
    std::atomic<bool> failing{false};
    // Whether "BL.box" names its two elements (a library may build the
    // radiators of a component and name none of them).
    bool namesBeamElements = true;
    // The limiter of every "BL.box" channel; an empty one unless set.
    std::shared_ptr<Pxl::SpeakerComponentDescription::Limiter> beamLimiter;
    std::atomic<int> builds{0};
    QVector<QVector<int>> routes;
    // While holding, radiator builds wait until release() (GUI thread only).
    bool holding = false;
    QVector<Pxa::DeferredFuture<Pxa::CompositeRadiator>> held;

    void release()
    {
        holding = false;
        for (Pxa::DeferredFuture<Pxa::CompositeRadiator> &radiator : held)
            radiator.complete(pistonColumn(pistons));
        held.clear();
    }
    // Completes the i-th held radiator only (the list stays as it is).
    void releaseOne(int i) { held[i].complete(pistonColumn(pistons)); }

    // The definition "PA" was replaced (as an import of a new file of it
    // does): its receivers hear of it. A test that changes what the builds
    // give (the pistons, a failure, holding) replaces the definition, as the
    // installed library changes only so.
    void replaceDefinition()
    {
        for (const auto &receiver : qAsConst(replaced)) {
            if (receiver.first)
                receiver.second(QStringLiteral("PA"));
        }
    }
    QMetaObject::Connection connectDefinitionReplaced(QObject *context,
                                                      std::function<void(const QString &)> receiver) override
    {
        replaced.append({QPointer<QObject>(context), std::move(receiver)});
        return {};
    }
    QVector<QPair<QPointer<QObject>, std::function<void(const QString &)>>> replaced;

    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    InstalledIds installedIds() const override { return {{"PA"}, {"PA.line", "PA.measured"}, {"PA.frame"}}; }
    int systemCategory(const QString &type) const override { return type == QLatin1String("BL") ? 3 : 0; }
    DspSystemInfo dspSystemInfo(const QString &type) const override
    {
        DspSystemInfo info;
        if (type != QLatin1String("BL"))
            return info;
        info.category = 3;
        info.flyingRoutedFromBottom = beamFromBottom;
        info.dspTypeId = 273;
        return info;
    }
    FrameInfo frameInfo(const QString &frameId) const override
    {
        if (frameId != QLatin1String("BL.base"))
            return {};
        return {frameId, 2, {}, {}};
    }
    QStringList componentElementNames(const QString &type) const override
    {
        return type == QLatin1String("BL.box") && namesBeamElements ? QStringList{"upper", "lower"} : QStringList();
    }
    std::vector<Pxl::SpeakerComponentDescription::DspDefinition>
    componentDspDefinitions(const QString &type) const override
    {
        if (type != QLatin1String("BL.box"))
            return {};
        Pxl::SpeakerComponentDescription::DspDefinition dsp;
        dsp.modelId = 0x42;
        dsp.definitionId = QStringLiteral("bl");
        for (int route : {1, 0}) {
            Pxl::SpeakerComponentDescription::DspChannel channel;
            channel.route = route;
            channel.filter = QStringLiteral("bypass");
            channel.limiter =
                beamLimiter ? beamLimiter : std::make_shared<Pxl::SpeakerComponentDescription::Limiter>();
            dsp.channels.push_back(channel);
        }
        return {dsp};
    }
    ComponentInfo componentInfo(const QString &type) const override
    {
        if (type == QLatin1String("BL.box"))
            return {0, 0};
        if (type == QLatin1String("BL.base"))
            return {1, 0};
        if (type == QLatin1String("PA.line") || type == QLatin1String("PA.measured"))
            return {0, routes.size()};
        if (type == QLatin1String("PA.point"))
            return {0, 0};
        if (type == QLatin1String("PA.frame"))
            return {1, 0};
        return {};
    }
    QStringList componentFilterSettings(const QString &type) const override
    {
        return type.startsWith(QLatin1String("PA.")) || type == QLatin1String("BL.box") ? QStringList{"Standard"}
                                                                                       : QStringList();
    }
    QVector<QVector<int>> componentInputRoutes(const QString &type) const override
    {
        return type == QLatin1String("PA.line") || type == QLatin1String("PA.measured") ? routes
                                                                                        : QVector<QVector<int>>();
    }
    QFuture<Pxa::CompositeRadiator> buildRadiator(const QString &type, int) const override
    {
        auto *self = const_cast<PistonSpeakerLibrary *>(this);
        ++self->builds;
        const int count = pistons;
        const std::optional<double> rating = pistonRating;
        const bool fail = failing;
        if (type == QLatin1String("PA.measured")) {
            Pxa::DeferredFuture<Pxa::CompositeRadiator> done;
            done.complete(measuredBox());
            return done.future();
        }
        if (type == QLatin1String("BL.box")) {
            Pxa::CompositeRadiator box;
            for (int element = 0; element < 2; ++element) {
                auto source = std::make_unique<MonopoleRadiator>();
                source->setPlacement(
                    Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, -kBeamElementDrop * element}, false));
                box.addRadiator(std::move(source));
            }
            Pxa::DeferredFuture<Pxa::CompositeRadiator> done;
            done.complete(box);
            return done.future();
        }
        if (type == QLatin1String("PA.point")) {
            Pxa::CompositeRadiator point;
            point.addRadiator(std::make_unique<MonopoleRadiator>());
            Pxa::DeferredFuture<Pxa::CompositeRadiator> done;
            done.complete(point);
            return done.future();
        }
        if (type != QLatin1String("PA.line"))
            return QFuture<Pxa::CompositeRadiator>();
        if (holding) {
            self->held.append(Pxa::DeferredFuture<Pxa::CompositeRadiator>());
            return self->held.last().future();
        }
        Pxa::DeferredFuture<Pxa::CompositeRadiator> radiator;
        QtConcurrent::run([radiator, count, rating, fail]() mutable {
            if (fail)
                radiator.fail(Pxa::Exception(QStringLiteral("Measurement of PA.line cannot be read")));
            else
                radiator.complete(pistonColumn(count, rating));
        });
        return radiator.future();
    }
};

// The installed device definitions: one per model id text.
using DefinitionsLibrary = HalcyraTest::InstalledDspLibrary;

// Log lines of the acoustics category, collected from any thread.
class AcousticLog
{
public:
    AcousticLog()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&AcousticLog::handler);
    }
    ~AcousticLog()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    int count(const QString &line) const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.count(line);
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static AcousticLog *&instance()
    {
        static AcousticLog *current = nullptr;
        return current;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (AcousticLog *self = instance()) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(text);
        }
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// The SPL maps started while it lives, as the simulation's debug log of
// maps ("pxl.acoustics.maps", enabled meanwhile) tells them: per map its
// points, the speakers it evaluated (none for a map answered from one kept),
// the new memory it took for parts and whether it was asked ahead.
class MapLog
{
public:
    struct Map
    {
        int points = 0;
        int evaluated = 0;
        int speakers = 0;
        qint64 newMemory = 0;
        bool kept = false;
        // Asked ahead of others (a view's coarse raster).
        bool ahead = false;
    };

    MapLog() { QLoggingCategory::setFilterRules(QStringLiteral("pxl.acoustics.maps.debug=true")); }
    ~MapLog() { QLoggingCategory::setFilterRules(QStringLiteral("pxl.acoustics.maps.debug=false")); }

    QVector<Map> maps() const
    {
        static const QRegularExpression started(
            QStringLiteral("^SPL map of (\\d+) points: (\\d+) of (\\d+) speakers evaluated, (\\d+) bytes of new "
                           "memory(, asked ahead)?$"));
        static const QRegularExpression kept(QStringLiteral("^SPL map of (\\d+) points: kept$"));
        QVector<Map> maps;
        for (const QString &line : m_log.lines()) {
            Map map;
            if (const QRegularExpressionMatch m = started.match(line); m.hasMatch()) {
                map.points = m.captured(1).toInt();
                map.evaluated = m.captured(2).toInt();
                map.speakers = m.captured(3).toInt();
                map.newMemory = m.captured(4).toLongLong();
                map.ahead = !m.captured(5).isEmpty();
            } else if (const QRegularExpressionMatch k = kept.match(line); k.hasMatch()) {
                map.points = k.captured(1).toInt();
                map.kept = true;
            } else {
                continue;
            }
            maps.append(map);
        }
        return maps;
    }
    // The last map started (none: points 0).
    Map last() const
    {
        const QVector<Map> all = maps();
        return all.isEmpty() ? Map() : all.last();
    }
    // The new memory the maps took.
    qint64 newMemory() const
    {
        qint64 total = 0;
        for (const Map &map : maps())
            total += map.newMemory;
        return total;
    }
    void clear() { m_log.clear(); }

private:
    AcousticLog m_log;
};

// Waits until the future has ended (finished or canceled).
template<typename T>
bool settled(const QFuture<T> &future, int timeoutMs = 60000)
{
    if (!HalcyraTest::waitForFuture(future, timeoutMs))
        return false;
    // The thread that finished the future marks it finished before it posts
    // the watchers' "finished" events, both under the future's lock: taking
    // that lock (waitForFinished of a finished future) makes sure they are
    // posted, so that the deliveries below include them. Without it a loaded
    // machine let a test go on before the simulation had kept the map.
    QFuture<T>(future).waitForFinished();
    QCoreApplication::processEvents();
    return true;
}

// The rows of a loudspeaker system of PA.line components at a position.
inline QStringList systemRows(int id, double x, double y, double z, double dirPhi, int components = 1,
                              int filterSetting = 0, const QString &componentType = QStringLiteral("PA.line"))
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, 'LS %1', NULL);").arg(id),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_mute, is_solo) VALUES (%1, 'PA', %2, %3, %4, %5, 0, "
                                    "0, 0);")
                         .arg(id)
                         .arg(x)
                         .arg(y)
                         .arg(z)
                         .arg(dirPhi)};
    for (int c = 0; c < components; ++c)
        rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                               "filter_setting) VALUES (%1, '%3', 0, 0, %2);")
                    .arg(id)
                    .arg(filterSetting)
                    .arg(componentType);
    return rows;
}

// The rows of an amplifier of the installed fixture definition of device
// type 0x8D (Rig::amplifierUserPreset) with the stored preset (its XML as
// hex), DSP row id - 1.
inline QStringList amplifierRows(int id, const QString &storedPresetHex)
{
    return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) VALUES (%1, 141, "
                           "4, 7, X'%2');")
                .arg(id - 1)
                .arg(storedPresetHex),
            QStringLiteral("INSERT INTO device VALUES (%1, 0, 'Amp%1', %2);").arg(id).arg(id - 1)};
}

// A routing row from an output port to an input port.
inline QString routingRow(int outDevice, const QString &outPort, int inDevice, const QString &inPort)
{
    return QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                          "connection_type) VALUES (%1, '%2', %3, '%4', 0);")
        .arg(outDevice)
        .arg(outPort)
        .arg(inDevice)
        .arg(inPort);
}

// The rows of a routing loop: the system 5 of systemRows hangs off output 0
// of amplifier 4, whose output 0 feeds every hardware input of amplifier 4
// (or, with two amplifiers, of amplifier 6, whose output 0 feeds every input
// of 4 again).
inline QStringList routingLoopRows(const QString &storedPresetHex, bool twoAmplifiers)
{
    QStringList rows;
    for (int amplifier : twoAmplifiers ? QVector<int>{4, 6} : QVector<int>{4})
        rows << amplifierRows(amplifier, storedPresetHex);
    rows << routingRow(4, QStringLiteral("amp.0"), 5, QStringLiteral("component.0"));
    const int feeder = twoAmplifiers ? 6 : 4;
    for (int id = 0; id <= 25; ++id) {
        rows << routingRow(feeder, QStringLiteral("amp.0"), 4, QStringLiteral("hwi.%1").arg(id));
        if (twoAmplifiers)
            rows << routingRow(4, QStringLiteral("amp.0"), 6, QStringLiteral("hwi.%1").arg(id));
    }
    return rows;
}

// The archive of the demo definition that the program builds from
// tests/support/dsdsources (the definition archive seed).
inline QString demoDefinitionArchive()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR")
           + QStringLiteral("/tests/pxl/definitions/fuzz_speakerarchive/kv.demo.hysd");
}

// The rows of the beam-steering line "BL" (device id, its DSP row id + 100)
// at a position, of the given components with their gains in dB; its beam
// preset has one input and one output per channel of its boxes.
inline QStringList beamSystemRows(Pxl::DCRUniversal &registry, int id, double x, double y, double z,
                                  const QStringList &components, const QVector<double> &gainsDb = {})
{
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(252));
    preset->deviceItem()->setChildCount(QStringLiteral("input"), 1);
    preset->deviceItem()->setChildCount(QStringLiteral("output"),
                                        2 * int(components.count(QStringLiteral("BL.box"))));
    QStringList rows{
        QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                       "VALUES (%1, 273, 1, 66, X'%2', 1);")
            .arg(id + 100)
            .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
        QStringLiteral("INSERT INTO device VALUES (%1, 1, 'Beam %1', %2);").arg(id).arg(id + 100),
        QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, dir_phi, "
                       "gain, is_mute, is_solo) VALUES (%1, 'BL', %2, %3, %4, 0, 0, 0, 0);")
            .arg(id)
            .arg(x)
            .arg(y)
            .arg(z)};
    for (int c = 0; c < components.size(); ++c)
        rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                               "filter_setting) VALUES (%1, '%2', 0, %3, 0);")
                    .arg(id)
                    .arg(components[c])
                    .arg(gainsDb.value(c, 0.0));
    return rows;
}

class Rig
{
public:
    Rig()
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        useSpeakerLibrary(&library);
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        Pxl::Simulation::registerMaker();
    }
    ~Rig()
    {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }

    // The working scenario with the statements run after the fixture's
    // devices were removed (the virtual matrix stays), at 20 °C, 50 % and
    // with air absorption.
    bool open(const QStringList &statements)
    {
        const QString path = m_folder.filePath(QStringLiteral("working.db"));
        QStringList edits{QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
                          QStringLiteral("DELETE FROM line_array_component;"),
                          QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                          QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                          QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
                          QStringLiteral("UPDATE scenario SET temperature = 20, humidity = 50, air_absorption = 1, "
                                         "coherent_threshold = 250;")};
        edits << statements;
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, edits, &error)) {
            qWarning().noquote() << error;
            return false;
        }
        manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
        return manager && manager->loadState() == Pxl::ScenarioDbManager::Ready && simulation();
    }

    // The scenarios opened afterwards take their speaker definitions from
    // this library (not owned) instead of the piston library.
    void useSpeakerLibrary(Pxl::ScenarioSpeakerLibrary *speakers)
    {
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = speakers;
        libraries.dspLibrary = &dspLibrary;
        m_configuration->setLibraries(libraries);
    }

    // Switches the simulation on and waits for its first model.
    bool enableAndWait()
    {
        Pxl::Simulation *simulation = this->simulation();
        if (!simulation)
            return false;
        QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
        simulation->setSimulationEnabled(true);
        return changed.wait(30000) && !simulation->isBuilding();
    }

    // Closes the scenario and waits for its work to end: before the speaker
    // libraries it used go.
    void closeAndSettle()
    {
        manager.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    Pxl::Simulation *simulation() const
    {
        return manager ? qobject_cast<Pxl::Simulation *>(manager->simulation()) : nullptr;
    }

    // Installs the fixture definition of device type 0x8D in the library and
    // returns user settings over its first base preset; null, with `error`
    // set, when the definition could not be written or opened.
    std::unique_ptr<Pxa::DPreset> amplifierUserPreset(QString *error)
    {
        const QString definitionPath = folderPath(QStringLiteral("type141.ddd"));
        if (!HalcyraTest::writeDspDefinition(*m_registry, definitionPath, HalcyraTest::DspDefinitionSpec(), error))
            return nullptr;
        std::unique_ptr<Pxl::DbManager> definition = Pxl::DbManager::openReadOnly(m_registry.get(), definitionPath);
        if (!definition || !definition->presetModel()) {
            *error = QStringLiteral("the definition %1 does not open with a preset model").arg(definitionPath);
            return nullptr;
        }
        std::unique_ptr<Pxa::DPreset> base = definition->presetModel()->presetCopyAt(0, true);
        std::unique_ptr<Pxa::DPreset> user(m_registry->createPreset(6501));
        Pxl::Pup::adaptUserPresetToBasePreset(*user, *base);
        Pxl::Pup::setBasePreset(*user, base->value(Pxa::TIAddr::fromString(QStringLiteral("/device/name"))).toString(),
                                0);
        dspLibrary.definitions[QStringLiteral("0x04:008d:0007")] = std::move(definition);
        return user;
    }

    // The built-in programme signals, offered to scenarios opened afterwards.
    void offerExcitationSpectra()
    {
        m_configuration->setExcitationSpectra(
            std::make_shared<Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder()));
    }

    Pxl::DCRUniversal *registry() const { return m_registry.get(); }
    QString folderPath(const QString &name) const { return m_folder.filePath(name); }

    PistonSpeakerLibrary library;
    DefinitionsLibrary dspLibrary;
    Pxl::ScenarioDbManager::Handle manager;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioModelRegistry::Makers m_before;
};

} // namespace SimulationTest
