// Opening a scenario of 500 loudspeaker systems with 16 components each: the
// devices model's full reset and the first read of every system's position
// and components, beside the bare SELECTs of the same rows through QSqlQuery
// (device rows, then per system its loudspeaker row and its component rows)
// in the same run. Thread CPU time; prints the ratio ("x_anchor", goal at
// most 5).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioschema.h"
#include "threadtime.h"

namespace {

// Swallows every Qt message once main installs it, so that logging neither mixes with the printed
// results nor adds output cost to the timed spans.
void quietDevicesBench(QtMsgType, const QMessageLogContext &, const QString &) {}

// The two counts set the work of both sides: 500 systems with 16 components each give 500 device
// rows, 500 system rows and 8000 component rows.
constexpr int devicesBenchSystems = 500;
constexpr int devicesBenchComponents = 16;

// A scenario database of the current layout holding the systems.
Pxl::ScenarioDbManager::Handle devicesBenchManager(const QTemporaryDir &folder)
{
    Pxl::ScenarioDbManager::Handle manager(
        new Pxl::ScenarioDbManager(QStringLiteral("bench_devices"), nullptr, nullptr, nullptr));
    QSqlDatabase db = manager->database();
    // The QSqlDatabase is a handle to the manager's own connection, so what is set and opened here
    // is what the manager uses. The file name must be set before open() to take effect.
    db.setDatabaseName(folder.filePath(QStringLiteral("devices.scenario")));
    db.open();
    Pxl::ScenarioSchema::applyPragmas(db);
    Pxl::ScenarioSchema::createTables(db);
    // A single transaction holds all 9000 inserts; without it SQLite would commit after each
    // statement and the setup would take far longer.
    db.transaction();
    QSqlQuery device(db), system(db), component(db);
    device.prepare(QStringLiteral("INSERT INTO device (id, category, name, dsp_id) VALUES (?, 1, ?, NULL);"));
    system.prepare(QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                  "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup, is_mute, "
                                  "auto_eq_id, is_solo) VALUES (?, 'LA12', ?, 2, 8, 15, 0, 0, 0, NULL, 0, NULL, 0);"));
    component.prepare(QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, "
                                     "gain, filter_setting) VALUES (?, 'LA12.box', ?, 0, 0);"));
    for (int i = 0; i < devicesBenchSystems; ++i) {
        // One id ties a system's rows in the three tables together: system 0 gets id 10 and system
        // 499 gets id 509. Its device row goes in before the rows that refer to it.
        const int id = 10 + i;
        device.addBindValue(id);
        device.addBindValue(QStringLiteral("System %1").arg(i));
        device.exec();
        system.addBindValue(id);
        system.addBindValue(i * 0.5);
        system.exec();
        for (int c = 0; c < devicesBenchComponents; ++c) {
            component.addBindValue(id);
            component.addBindValue(c * 0.5);
            component.exec();
        }
    }
    db.commit();
    return manager;
}

void BM_OpenFiveHundredLoudspeakerSystemsOfSixteenComponents(benchmark::State &state)
{
    // Declared before the manager, so it is destroyed after it: the folder is removed only once
    // the manager's handle is gone.
    QTemporaryDir folder;
    Pxl::ScenarioDbManager::Handle manager = devicesBenchManager(folder);
    QSqlDatabase db = manager->database();
    // The columns the devices model reads with this manager.
    const int version = manager->fileVersion();
    double own = 0.0, anchor = 0.0;
    for (auto _ : state) {
        double start = threadSeconds();
        {
            // A new model in each iteration means that no row object of an earlier round can
            // answer the reads.
            Pxl::DevicesModel model(manager.get());
            model.resetFromDb();
            double sum = 0.0;
            for (Pxl::LoudspeakerSystemObject *system : model.loudspeakerSystems()) {
                sum += system->position().x();
                for (Pxl::LoudspeakerComponentObject *component : system->components())
                    sum += component->mountAngle();
            }
            benchmark::DoNotOptimize(sum);
            // Taken inside the block, before the model's destructor runs, so tearing down the
            // objects is not counted.
            const double seconds = threadSeconds() - start;
            own += seconds;
            state.SetIterationTime(seconds);
        }
        // Events queued by the model are handled here, between the two timed spans, and burden
        // neither.
        QCoreApplication::processEvents();

        start = threadSeconds();
        {
            double sum = 0.0;
            QSqlQuery devices(db);
            // Forward-only spares QSqlQuery from caching the rows it has passed; it has to be set
            // before the query is prepared or executed.
            devices.setForwardOnly(true);
            devices.exec(QStringLiteral("SELECT id, category, name, dsp_id FROM device ORDER BY id;"));
            // The ids are collected first, so the device rows are read to the end before the
            // queries for each system begin.
            QVector<int> ids;
            while (devices.next()) {
                const QSqlRecord row = devices.record();
                ids.append(row.value(0).toInt());
            }
            QSqlQuery ls(db), components(db);
            ls.setForwardOnly(true);
            components.setForwardOnly(true);
            // The column list comes from the object class itself, so the anchor follows it when
            // columns are added. Both statements are prepared once per iteration, within the
            // anchor's time, and then executed 500 times each.
            ls.prepare(QStringLiteral("SELECT %1 FROM device_loudspeaker_system WHERE device_id=?;")
                           .arg(Pxl::LoudspeakerSystemObject::lsColumns(version).join(QStringLiteral(", "))));
            components.prepare(QStringLiteral("SELECT %1 FROM line_array_component WHERE device_id=? ORDER BY id;")
                                   .arg(Pxl::LoudspeakerComponentObject::componentColumns().join(
                                       QStringLiteral(", "))));
            for (int id : qAsConst(ids)) {
                ls.addBindValue(id);
                ls.exec();
                // At most one row is used per system, and a system without a row adds nothing to
                // the sum.
                if (ls.next())
                    sum += ls.record().value(2).toDouble();
                components.addBindValue(id);
                components.exec();
                while (components.next())
                    sum += components.record().value(2).toDouble();
            }
            benchmark::DoNotOptimize(sum);
        }
        anchor += threadSeconds() - start;
    }
    state.counters["anchor_ms"] = anchor * 1e3 / double(state.iterations());
    // Both sums cover the same iterations, so they divide directly: 0.5 s against 0.25 s gives 2.
    state.counters["x_anchor"] = own / anchor;
}
// With manual time, the reported figure is what SetIterationTime received, so the anchor and the
// event handling stay out of it.
BENCHMARK(BM_OpenFiveHundredLoudspeakerSystemsOfSixteenComponents)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Test mode points the standard paths at separate test locations, away from the user's real
    // data; it must be on before a path is looked up.
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietDevicesBench);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
