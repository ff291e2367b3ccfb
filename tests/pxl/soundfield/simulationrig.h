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
#include "pxl/db/dbmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/soundfield/simulation.h"
#include "support/installeddsplibrary.h"
#include "support/measurementfiles.h"
#include "support/scenariofiles.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <map>
#include <cmath>
#include <complex>
#include <memory>
#include <sstream>

namespace SimulationTest {

constexpr double kPistonRadius = 0.04;
constexpr double kPistonSpacing = 0.05;

// Piston i of the column sits i * spacing above the component's origin,
// facing +x.
inline Pxa::CompositeRadiator pistonColumn(int count)
{
    Pxa::CompositeRadiator column;
    for (int i = 0; i < count; ++i) {
        auto piston = std::make_unique<Pxa::PistonRadiator>(kPistonRadius);
        piston->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, kPistonSpacing * i}, false));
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

class PistonSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    std::atomic<int> pistons{8};
    std::atomic<bool> failing{false};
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

    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    InstalledIds installedIds() const override { return {{"PA"}, {"PA.line", "PA.measured"}, {"PA.frame"}}; }
    ComponentInfo componentInfo(const QString &type) const override
    {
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
        return type.startsWith(QLatin1String("PA.")) ? QStringList{"Standard"} : QStringList();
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
        const bool fail = failing;
        if (type == QLatin1String("PA.measured")) {
            Pxa::DeferredFuture<Pxa::CompositeRadiator> done;
            done.complete(measuredBox());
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
        QtConcurrent::run([radiator, count, fail]() mutable {
            if (fail)
                radiator.fail(Pxa::Exception(QStringLiteral("Measurement of PA.line cannot be read")));
            else
                radiator.complete(pistonColumn(count));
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

class Rig
{
public:
    Rig()
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = &library;
        libraries.dspLibrary = &dspLibrary;
        m_configuration->setLibraries(libraries);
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

    Pxl::Simulation *simulation() const
    {
        return manager ? qobject_cast<Pxl::Simulation *>(manager->simulation()) : nullptr;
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
