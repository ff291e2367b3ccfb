#pragma once

// A working scenario for the tests of listener objects: the fixture file of
// version 17 without its listener rows, opened with the scenario objects'
// own models and a level source whose answers the test gives.

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector3D>
#include <QVector>

#include <memory>

#include "pxa/future/deferredfuture.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/listenerlevelsource.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/scenariofiles.h"

namespace ListenerRig {

// Records every request; answers none until the test completes its future.
// Without an audio system every request ends at once without a level.
class FakeLevelSource : public Pxl::ListenerLevelSource
{
    Q_OBJECT
public:
    using ListenerLevelSource::ListenerLevelSource;

    QFuture<double> splAt(const QVector3D &point) override
    {
        requests.append(point);
        Pxa::DeferredFuture<double> future;
        if (!hasAudioSystem)
            future.cancel();
        else
            pending.append(future);
        return future.future();
    }
    void rebuild() { emit audioSystemChanged(); }

    bool hasAudioSystem = true;
    QVector<QVector3D> requests;
    QVector<Pxa::DeferredFuture<double>> pending;
};

// The fixture's statements that empty the listener tables and leave the
// virtual matrix as the only device.
inline QStringList listenersClearedEdits()
{
    return {QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
            QStringLiteral("DELETE FROM line_array_component;"), QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("DELETE FROM preset WHERE id <> 1;"), QStringLiteral("DELETE FROM preset_device_spec_component;"),
            QStringLiteral("DELETE FROM preset_device_spec;"),
            QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
            QStringLiteral("DELETE FROM listener_object_average;"),
            QStringLiteral("DELETE FROM listener_object_geometry;"), QStringLiteral("DELETE FROM listener_object;"),
            QStringLiteral("UPDATE scenario SET listener_colour_index = 0;")};
}

class Rig
{
public:
    // Opens the working scenario after the edits; ok tells whether it is ready.
    explicit Rig(const QStringList &edits = {}, bool withLevelSource = true)
    {
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString());
        Pxl::ScenarioModelRegistry::Makers makers = Pxl::ScenarioModelRegistry::withScenarioObjects({});
        if (withLevelSource)
            makers.simulation = [this](Pxl::ScenarioDbManager *m) {
                source = new FakeLevelSource(m);
                return source;
            };
        before = Pxl::ScenarioModelRegistry::setMakers(makers);
        path = folder.filePath(QStringLiteral("working.db"));
        if (!ScenarioFiles::makeScenarioFile(path, 17, listenersClearedEdits() + edits, &error))
            return;
        manager = Pxl::ScenarioDbManager::openStateDatabase(*configuration, path);
        ok = manager && manager->loadState() == Pxl::ScenarioDbManager::Ready && model();
        if (!ok)
            error = QStringLiteral("the scenario did not open: state %1").arg(manager ? int(manager->loadState()) : -1);
    }
    ~Rig()
    {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(before);
    }

    Pxl::ListenerObjectsModel *model() const
    {
        return manager ? qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel()) : nullptr;
    }
    QSqlDatabase db() const { return manager->database(); }
    bool exec(const QString &statement)
    {
        QSqlQuery query(db());
        if (query.exec(statement))
            return true;
        error = statement + QStringLiteral(" -> ") + query.lastError().text();
        return false;
    }
    QVariant scalar(const QString &statement) const
    {
        QSqlQuery query(db());
        if (!query.exec(statement) || !query.next())
            return QVariant();
        return query.value(0);
    }
    // Rows of a SELECT, each row's values joined by ", ".
    QStringList rows(const QString &statement) const
    {
        QStringList out;
        QSqlQuery query(db());
        if (!query.exec(statement))
            return {query.lastError().text()};
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            out << values.join(QStringLiteral(", "));
        }
        return out;
    }
    // Writes every pending value now.
    bool flush() { return manager->writePendingValues(); }

    QTemporaryDir folder;
    QString path;
    QString error;
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    Pxl::ScenarioModelRegistry::Makers before;
    FakeLevelSource *source = nullptr;
    Pxl::ScenarioDbManager::Handle manager;
    bool ok = false;
};

} // namespace ListenerRig
