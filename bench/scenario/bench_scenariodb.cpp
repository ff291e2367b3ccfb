// The scenario database against its anchors, in the same run:
// - reload of a 10,000-row model after one insertion beside its own SELECT
//   over the same rows (thread CPU time);
// - 1,000 objects edited in one burst until their values are written: the GUI
//   thread's wall time from the edit to the end of the write-back and its
//   longest busy block, beside the same UPDATEs in one transaction;
// - saveTo of a working scenario beside an in-process VACUUM INTO of the same
//   pages with the written file flushed (wall time).
// Each benchmark prints its ratio to the anchor ("x_anchor").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/pendingwrites.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioschema.h"
#include "threadtime.h"
#include "vacuuminto.h"

namespace {

void quietScenarioBench(QtMsgType, const QMessageLogContext &, const QString &) {}

QTemporaryDir &scenarioBenchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

const QStringList &benchColumns()
{
    static const QStringList columns{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("value")};
    return columns;
}

// A row object as the scenario objects are: its own row, written by id.
class BenchRow : public Pxl::AbstractPersistentObject
{
public:
    using AbstractPersistentObject::AbstractPersistentObject;

protected:
    QSqlRecord load(const QString &) override
    {
        return Pxl::selectRecordById(database(), QStringLiteral("bench_row"), benchColumns(),
                                     record(QString()).value(0).toInt());
    }
    void save() override { Pxl::updateRecordById(database(), QStringLiteral("bench_row"), record(QString())); }
    void remove() override {}
    QStringList dependentKeys(const QString &) override { return {}; }
};

class BenchRows : public Pxl::AbstractPersistentObjectsModel
{
public:
    using AbstractPersistentObjectsModel::AbstractPersistentObjectsModel;
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    QString tableName() const override { return QStringLiteral("bench_row"); }
    QStringList columns() const override { return benchColumns(); }

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override { return new BenchRow(this, row); }
};

// A manager over a file of the given number of rows, with the working
// database's PRAGMAs.
Pxl::ScenarioDbManager::Handle benchManager(const QString &name, int rows)
{
    Pxl::ScenarioDbManager::Handle manager(new Pxl::ScenarioDbManager(name, nullptr, nullptr, nullptr));
    QSqlDatabase db = manager->database();
    db.setDatabaseName(scenarioBenchFolder().filePath(name));
    db.open();
    Pxl::ScenarioSchema::applyPragmas(db);
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE bench_row (id INTEGER PRIMARY KEY, name TEXT NOT NULL, value REAL);"));
    db.transaction();
    query.prepare(QStringLiteral("INSERT INTO bench_row (id, name, value) VALUES (?, ?, ?);"));
    for (int i = 1; i <= rows; ++i) {
        query.addBindValue(2 * i);
        query.addBindValue(QStringLiteral("row %1").arg(i));
        query.addBindValue(i * 0.5);
        query.exec();
    }
    db.commit();
    return manager;
}

void BM_ReloadTenThousandRowsAfterOneInsertion(benchmark::State &state)
{
    Pxl::ScenarioDbManager::Handle manager = benchManager(QStringLiteral("reload"), 10000);
    QSqlDatabase db = manager->database();
    BenchRows model(manager.get());
    model.resetFromDb();
    QSqlQuery edit(db);
    double own = 0.0, anchor = 0.0;
    int id = 1;
    for (auto _ : state) {
        // One new row between existing ones (odd ids are free).
        edit.exec(QStringLiteral("INSERT INTO bench_row (id, name, value) VALUES (%1, 'new', 1.0);").arg(id));
        double start = threadSeconds();
        model.reload();
        const double seconds = threadSeconds() - start;
        own += seconds;
        state.SetIterationTime(seconds);

        start = threadSeconds();
        {
            QSqlQuery anchorQuery =
                Pxl::AbstractPersistentObjectsModel::selectAll(db, model.tableName(), model.columns());
            int rows = 0;
            while (anchorQuery.next()) {
                const QSqlRecord row = anchorQuery.record();
                rows += row.value(0).toInt() > 0 ? 1 : 0;
            }
            benchmark::DoNotOptimize(rows);
        }
        anchor += threadSeconds() - start;

        edit.exec(QStringLiteral("DELETE FROM bench_row WHERE id=%1;").arg(id));
        model.reload();
        id += 2;
    }
    QCoreApplication::processEvents();
    state.counters["anchor_ms"] = anchor * 1e3 / double(state.iterations());
    state.counters["x_anchor"] = own / anchor;
}
BENCHMARK(BM_ReloadTenThousandRowsAfterOneInsertion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// From the edit of 1000 objects in one burst to the end of their write-back
// (the commit and its wait for the disk), in the GUI thread's wall time: the
// whole span (with the write-back's 100 ms delay, during which the thread is
// free) and its longest block, the edits or one turn of the event loop (goal
// under 16 ms), beside the same UPDATEs in one transaction in wall time. The
// loop is turned without waiting, so that each turn's time is its work.
void BM_ThousandObjectsEditedInOneBurstUntilWritten(benchmark::State &state)
{
    Pxl::ScenarioDbManager::Handle manager = benchManager(QStringLiteral("burst"), 1000);
    QSqlDatabase db = manager->database();
    BenchRows model(manager.get());
    model.resetFromDb();
    Pxl::PendingWrites *writes = manager->pendingWrites();
    double own = 0.0, anchor = 0.0, oneRow = 0.0, longestTurn = 0.0, longestTurnCpu = 0.0, longestEdits = 0.0,
           edits = 0.0;
    int round = 0;
    int transactions = 0;
    for (auto _ : state) {
        ++round;
        const int before = writes->transactionCount();
        QElapsedTimer timer;
        timer.start();
        for (int row = 0; row < model.rowCount(); ++row)
            model.objectAt(row)->setValue(QStringLiteral("value"), round * 1000.0 + row);
        const double e = timer.nsecsElapsed() * 1e-9;
        edits += e;
        longestEdits = std::max(longestEdits, e);
        while (writes->scheduledCount() > 0) {
            const qint64 t0 = timer.nsecsElapsed();
            const double c0 = threadSeconds();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, double(timer.nsecsElapsed() - t0) * 1e-9);
            longestTurnCpu = std::max(longestTurnCpu, threadSeconds() - c0);
        }
        const double seconds = timer.nsecsElapsed() * 1e-9;
        transactions += writes->transactionCount() - before;
        own += seconds;
        state.SetIterationTime(seconds);

        timer.restart();
        db.transaction();
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE bench_row SET name = ?, value = ? WHERE id=?;"));
        for (int row = 0; row < 1000; ++row) {
            update.addBindValue(QStringLiteral("row %1").arg(row + 1));
            update.addBindValue(-round * 1000.0 - row);
            update.addBindValue(2 * (row + 1));
            update.exec();
        }
        db.commit();
        anchor += timer.nsecsElapsed() * 1e-9;

        // What one row's transaction costs: mostly the commit's waits for the
        // disk, which no write-back in this thread can go below.
        timer.restart();
        db.transaction();
        update.addBindValue(QStringLiteral("row 1"));
        update.addBindValue(-round * 1000.0);
        update.addBindValue(2);
        update.exec();
        db.commit();
        oneRow += timer.nsecsElapsed() * 1e-9;
    }
    const double n = double(state.iterations());
    const double longest = std::max(longestTurn, longestEdits);
    state.counters["one_row_commit_ms"] = oneRow * 1e3 / n;
    state.counters["longest_turn_cpu_ms"] = longestTurnCpu * 1e3;
    state.counters["anchor_ms"] = anchor * 1e3 / n;
    state.counters["longest_turn_ms"] = longestTurn * 1e3;
    state.counters["x_anchor"] = longestTurn / (anchor / n);
    state.counters["longest_block_ms"] = longest * 1e3;
    state.counters["transactions"] = double(transactions) / n;
    state.counters["edits_ms"] = edits * 1e3 / n;
    std::printf("1000 objects edited in one burst until written: %.1f ms wall from the edit to the end of the "
                "write-back (%d ms of it the write-back delay); edits %.1f ms, longest turn of the event loop "
                "(the write-back) %.1f ms: longest GUI-thread block %.1f ms (goal < 16 ms: %s); the same UPDATEs "
                "in one transaction %.1f ms: write-back %.2fx; one row's transaction %.2f ms; the most CPU time "
                "of one turn %.1f ms (the rest of a block is the wait for a core on a loaded machine)\n",
                own * 1e3 / n, Pxl::PendingWrites::DelayMs, edits * 1e3 / n, longestTurn * 1e3, longest * 1e3,
                longest < 0.016 ? "met" : "NOT met", anchor * 1e3 / n, longestTurn / (anchor / n), oneRow * 1e3 / n,
                longestTurnCpu * 1e3);
}
BENCHMARK(BM_ThousandObjectsEditedInOneBurstUntilWritten)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The anchor: an in-process VACUUM INTO from a file of the same pages and a
// flush (vacuuminto.h).
void BM_SaveToBesideInProcessVacuumInto(benchmark::State &state)
{
    static Pxl::ScenarioConfiguration configuration(nullptr, scenarioBenchFolder().path(),
                                                    scenarioBenchFolder().path());
    Pxl::ScenarioDbManager::Handle manager = Pxl::ScenarioDbManager::openStateDatabase(
        configuration, scenarioBenchFolder().filePath(QStringLiteral("save_work")));
    // A scenario of 2000 listener objects with 4 vertices each and 200 presets.
    {
        QSqlDatabase db = manager->database();
        db.transaction();
        QSqlQuery query(db);
        for (int i = 2; i <= 2001; ++i) {
            query.exec(QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, "
                                      "pos_z, colour) VALUES (%1, 'Listener %1', 1, 0, %1, 2, 1.2, '#123456');")
                           .arg(i));
            for (int v = 0; v < 4; ++v)
                query.exec(QStringLiteral("INSERT INTO listener_object_geometry VALUES (%1, %2, %2, %1, 1.2);")
                               .arg(i)
                               .arg(v));
        }
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><preset>%1</preset>")
                                .arg(QString(2000, QLatin1Char('x')));
        for (int i = 2; i <= 201; ++i) {
            query.prepare(QStringLiteral("INSERT INTO preset (id, name, xml) VALUES (?, ?, ?);"));
            query.addBindValue(i);
            query.addBindValue(QStringLiteral("Preset %1").arg(i));
            query.addBindValue(xml);
            query.exec();
        }
        db.commit();
    }
    const QString target = scenarioBenchFolder().filePath(QStringLiteral("saved.scenario"));
    // The working database is locked to its connection: the anchor's own
    // connection copies the file that saveTo wrote, which holds the same pages.
    manager->saveTo(scenarioBenchFolder().filePath(QStringLiteral("same.scenario")));
    timeSaveBesideVacuumInto(state, "saveTo", scenarioBenchFolder().filePath(QStringLiteral("same.scenario")),
                             scenarioBenchFolder().filePath(QStringLiteral("anchor.scenario")),
                             [&] { manager->saveTo(target); });
    state.counters["file_kB"] = double(QFile(target).size()) / 1024.0;
}
BENCHMARK(BM_SaveToBesideInProcessVacuumInto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietScenarioBench);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
