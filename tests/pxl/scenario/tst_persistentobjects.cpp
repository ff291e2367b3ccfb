// Persistent objects: keys and their caches, change signals, the delayed
// write-back with its batching and its failures, saving within a caller's
// transaction, removal and refresh from a newly read row.
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlField>
#include <QtTest>

#include <cmath>

#include "support/persistentrig.h"
#include "support/scenariofiles.h"
#include "pxl/scenario/pendingwrites.h"
#include "support/testmain.h"

using PersistentRig::Item;
using PersistentRig::ItemsModel;

namespace {

// A rig holding items with the given ids and a model loaded from them;
// `ready` is false (and `error` says why) when either could not be made.
struct ItemsRig : PersistentRig::Rig
{
    // The base is constructed first, so `ok` and addItems() can be used here. When `ok` is false
    // the && stops before addItems() touches a database that could not be made.
    explicit ItemsRig(const QVector<int> &ids) : ready(ok && addItems(ids))
    {
        // The model stays empty when the rows are missing. Tests check `ready` before they ask for
        // an item, so they stop there with the rig's error.
        if (ready)
            model.resetFromDb();
    }
    bool ready;
    // A member of the derived struct is destroyed before the base, so the model goes before the
    // manager that it was given. Keep it here and not in a base of its own.
    ItemsModel model{manager.get()};
};

// Reduces the signals to the set of their first arguments. Order and repeats are lost, so tests
// that care about them look at the spy's count or at a single call as well. A silent spy gives an
// empty set.
QSet<QString> persistentSignalledKeys(const QSignalSpy &spy)
{
    QSet<QString> keys;
    for (const QList<QVariant> &call : spy)
        keys.insert(call.value(0).toString());
    return keys;
}

// Tells whether the connection is inside a transaction by trying to begin one. The copy passed in
// refers to the same connection, so the probe sees what the code under test left behind.
bool persistentInTransaction(QSqlDatabase db)
{
    // A connection inside a forgotten transaction cannot begin another.
    if (!db.transaction())
        return true;
    // Ends the probe's own transaction, so a check leaves the connection as it found it. On the
    // other path nothing is rolled back and the open transaction stays open.
    db.rollback();
    return false;
}

} // namespace

// Each test slot builds its own rig and model, so no rows, caches or pending values pass from one
// test to the next. A slot ending in _data supplies the rows for the test of the same name.
class TestPersistentObjects : public QObject
{
    Q_OBJECT

private slots:
    void ownColumnsComeFromTheModelsRow();
    void tableKeysLoadTheirRowOnce();
    void settingTheSameValueSignalsNothing();
    void changesSignalTheKeyAndItsDependents();
    void computedKeys();
    void manyToManyKeys();
    void tenEditsFiftyMsApartWriteOnce();
    void objectsDueTogetherShareOneTransaction();
    void saveRightAfterAnEditContainsIt();
    void saveLeavesOutWhatTheDatabaseRefused_data();
    void saveLeavesOutWhatTheDatabaseRefused();
    void failingSaveRollsBackAndTheNextFlushWritesIt();
    void refusedForeignKeyHoldsBackOnlyItsObject();
    void writeThatCannotBeginRefusesNothing();
    void valuesTheDatabaseCannotTakeAreRefused_data();
    void valuesTheDatabaseCannotTakeAreRefused();
    void failedCommitIsRolledBackAndStaysScheduled();
    void saveInTransaction();
    void removal_data();
    void removal();
    void updateFromRecord();
    void droppedObjectStopsItsTimer();
    void managerEndWritesPendingValues();
};

void TestPersistentObjects::ownColumnsComeFromTheModelsRow()
{
    ItemsRig rig({1, 2});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    // Rows count from 0 and ids from 1, so row 1 holds item 2.
    Item *item = rig.model.itemAt(1);
    QCOMPARE(item->id(), 2);
    QCOMPARE(item->value(QStringLiteral("name")).toString(), QStringLiteral("item 2"));
    QCOMPARE(item->valueAt(2).toDouble(), 2.0);
    QCOMPARE(item->name(), QStringLiteral("item 2"));
    // The entry under the empty key counts loads of the object's own row. It is still 0 after
    // three ways of reading because the model's SELECT already supplied these columns.
    QCOMPARE(item->loads.value(QString()), 0);
    // A column that the SELECT did not read loads the own row once.
    QVERIFY(!item->value(QStringLiteral("missing")).isValid());
    // Asking a second time is the point: the column is still unknown, but the row that was loaded
    // for the first miss is not loaded again.
    QVERIFY(!item->value(QStringLiteral("missing")).isValid());
    QCOMPARE(item->loads.value(QString()), 1);
}

void TestPersistentObjects::tableKeysLoadTheirRowOnce()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1}));
    // The detail row is inserted with plain SQL. It has to be there before the first read of a
    // "detail" key, since that read fills the cache.
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO item_detail VALUES (1, 7.5);")));
    ItemsModel model(rig.manager.get());
    model.resetFromDb();
    Item *item = model.itemAt(0);
    // The first part of the key names the related row and the second its column. Reading it loads
    // the row; a third part, as in the next line, changes nothing.
    QCOMPARE(item->value(QStringLiteral("detail.level")).toDouble(), 7.5);
    QCOMPARE(item->value(QStringLiteral("detail.level.ignored")).toDouble(), 7.5);
    QVERIFY(!item->value(QStringLiteral("detail.nothing")).isValid());
    // Three reads, one of them for a column that does not exist, cost one load. A missing column
    // must not count as a missing row, or each such read would query again.
    QCOMPARE(item->loads.value(QStringLiteral("detail")), 1);
    // record() hands out the same cached row, so the load count below stays at 1.
    QCOMPARE(item->record(QStringLiteral("detail")).value(QStringLiteral("level")).toDouble(), 7.5);
    QCOMPARE(item->loads.value(QStringLiteral("detail")), 1);
    // An empty part is a part: ".name" is column "name" of table key "".
    QCOMPARE(item->value(QStringLiteral(".name")).toString(), QStringLiteral("item 1"));
}

void TestPersistentObjects::settingTheSameValueSignalsNothing()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    QSignalSpy changes(item, &Pxl::AbstractPersistentObject::somethingChanged);
    // An equal value is still returned to the caller and still reaches the after-set hook. What
    // must not follow is a signal or a write, or views that set what they show would keep the
    // database busy.
    QCOMPARE(item->setValue(QStringLiteral("name"), QStringLiteral("item 1")).toString(), QStringLiteral("item 1"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(item->afterSet, QStringList{QStringLiteral("name")});
    QVERIFY(!item->hasPendingValues());
}

void TestPersistentObjects::changesSignalTheKeyAndItsDependents()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    QSignalSpy changes(item, &Pxl::AbstractPersistentObject::somethingChanged);
    QSignalSpy rowChanges(&rig.model, &Pxl::AbstractPersistentObjectsModel::objectChanged);
    // A change to pos_x also signals calc.doubled, which is computed from it: 3.0 gives 6.0.
    // Without the second signal a view of the computed key would keep showing the old number.
    QCOMPARE(item->setValue(QStringLiteral("pos_x"), 3.0).toDouble(), 3.0);
    QCOMPARE(persistentSignalledKeys(changes),
             (QSet<QString>{QStringLiteral("pos_x"), QStringLiteral("calc.doubled")}));
    // The model passes on each of the object's two signals with the object's row, here row 0.
    QCOMPARE(rowChanges.count(), 2);
    QCOMPARE(rowChanges.first().value(0).toInt(), 0);
    QVERIFY(item->hasPendingValues());
    QCOMPARE(item->value(QStringLiteral("calc.doubled")).toDouble(), 6.0);
    // The object may replace a value before it is stored; the caller gets it.
    QCOMPARE(item->setValue(QStringLiteral("pos_x"), -4.0).toDouble(), 0.01);
    // The cache holds the replacement, not the -4.0 that was asked for, and this is also what
    // reaches the database below.
    QCOMPARE(item->value(QStringLiteral("pos_x")).toDouble(), 0.01);
    // storeValue touches the cache only.
    changes.clear();
    // Although silent, the stored value counts as pending: the checks below find 2.5 in
    // item_detail, for which this test inserted no row itself.
    item->storeValue(QStringLiteral("detail.level"), 2.5);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(item->value(QStringLiteral("detail.level")).toDouble(), 2.5);
    // QTRY_VERIFY runs the event loop while it waits, which the delayed write needs for its timer.
    // A plain QVERIFY would check before the timer could fire.
    QTRY_VERIFY(!item->hasPendingValues());
    QCOMPARE(rig.scalar(QStringLiteral("SELECT pos_x FROM item WHERE id=1")).toDouble(), 0.01);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT level FROM item_detail WHERE item_id=1")).toDouble(), 2.5);
}

void TestPersistentObjects::computedKeys()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    QSignalSpy changes(item, &Pxl::AbstractPersistentObject::somethingChanged);
    // The item starts with a doubled value of 2.0, so this sets what is already there and must
    // neither signal nor schedule a write.
    item->setValue(QStringLiteral("calc.doubled"), 2.0);
    QCOMPARE(changes.count(), 0);
    QVERIFY(!item->hasPendingValues());
    // Setting a computed key works backwards to the column behind it: 10.0 becomes a pos_x of 5.0.
    // Both keys are signalled, and the column is what waits to be written.
    item->setValue(QStringLiteral("calc.doubled"), 10.0);
    QCOMPARE(persistentSignalledKeys(changes),
             (QSet<QString>{QStringLiteral("pos_x"), QStringLiteral("calc.doubled")}));
    QCOMPARE(item->value(QStringLiteral("pos_x")).toDouble(), 5.0);
    QVERIFY(item->hasPendingValues());
    QVERIFY(!item->value(QStringLiteral("calc.unknown")).isValid());
}

void TestPersistentObjects::manyToManyKeys()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    // Object 1 is the average under test, 2 to 4 are possible members. Ids 2 and 3 are not members
    // yet, so the list can later be replaced as a whole.
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO listener_object VALUES (1, 'avg', 2), (2, 'a', 0), (3, 'b', 0), "
                                    "(4, 'c', 0);")));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO listener_object_average VALUES (1, 4, 0.5);")));
    PersistentRig::ListenersModel model(rig.manager.get());
    model.resetFromDb();
    // objectAt() returns the general type, and row 0 is id 1, the average. The cast gives access
    // to the rig's query counter.
    auto *average = static_cast<PersistentRig::Listener *>(model.objectAt(0));
    QCOMPARE(average->m2mIds(QStringLiteral("members")), QVector<int>{4});
    QCOMPARE(average->value(QStringLiteral("calc.member_count")).toInt(), 1);
    // The id list and the computed count were both answered from one query of the relation.
    QCOMPARE(average->relationQueries, 1);

    QSignalSpy changes(average, &Pxl::AbstractPersistentObject::somethingChanged);
    // Setting the relation key replaces the whole list: member 4 goes, 2 and 3 come. The count
    // changes from 1 to 2 and is signalled as a dependent.
    average->setValue(QStringLiteral("m2m.members"), QVariant::fromValue(QVector<int>{2, 3}));
    QCOMPARE(persistentSignalledKeys(changes),
             (QSet<QString>{QStringLiteral("m2m.members"), QStringLiteral("calc.member_count")}));
    QCOMPARE(average->m2mIds(QStringLiteral("members")), (QVector<int>{2, 3}));
    QCOMPARE(average->value(QStringLiteral("calc.member_count")).toInt(), 2);
    changes.clear();
    // The same ids in the same order count as no change, as with a plain column.
    average->setValue(QStringLiteral("m2m.members"), QVariant::fromValue(QVector<int>{2, 3}));
    QCOMPARE(changes.count(), 0);
    // One column of a cached related row.
    average->setValue(QStringLiteral("m2m.members.1.weight"), 0.25);
    QTRY_VERIFY(!average->hasPendingValues());
    // Index 1 in the key above means the second cached row, which is member 3, hence 3:0.25.
    // Member 2 was added by id alone and is stored with weight 1.0. The row of the replaced member
    // 4 is gone.
    QCOMPARE(rig.scalar(QStringLiteral("SELECT group_concat(member_id || ':' || weight, ' ') FROM "
                                       "(SELECT * FROM listener_object_average WHERE average_id=1 ORDER BY member_id)"))
                 .toString(),
             QStringLiteral("2:1.0 3:0.25"));

    // A related row built by hand holds the member and its weight but not average_id, since the
    // object it is appended to already says which average is meant.
    QSqlRecord member;
    member.append(QSqlField(QStringLiteral("member_id"), QVariant::Int));
    member.append(QSqlField(QStringLiteral("weight"), QVariant::Double));
    member.setValue(0, 4);
    member.setValue(1, 0.75);
    changes.clear();
    average->appendM2mRecord(QStringLiteral("members"), member);
    // Appending a row signals the relation key alone, unlike setValue() above, which signalled the
    // count too.
    QCOMPARE(persistentSignalledKeys(changes), QSet<QString>{QStringLiteral("m2m.members")});
    // Removal goes by position in the cached list: of 2, 3, 4 the first one leaves, and 3, 4
    // remain.
    average->removeM2mRecordAt(QStringLiteral("members"), 0);
    QCOMPARE(average->m2mIds(QStringLiteral("members")), (QVector<int>{3, 4}));
    // The list must be in the database before a member is deleted with plain SQL below. Otherwise
    // the rows read again would not be the ones prepared here.
    QTRY_VERIFY(!average->hasPendingValues());
    // Forgotten rows are read again; deleting a member cascades into averages.
    QVERIFY(rig.exec(QStringLiteral("DELETE FROM listener_object WHERE id=3;")));
    average->forgetM2mRecords(QStringLiteral("members"));
    QCOMPARE(average->m2mIds(QStringLiteral("members")), QVector<int>{4});
    // The second query comes from forgetM2mRecords(). All edits, appends and writes before it
    // worked on the rows from the first one.
    QCOMPARE(average->relationQueries, 2);
}

void TestPersistentObjects::tenEditsFiftyMsApartWriteOnce()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    QElapsedTimer clock;
    clock.start();
    // The item stamps its saves with this clock, so savedAtMs and lastEditMs can be subtracted
    // from each other.
    item->clock = &clock;
    int edits = 0;
    qint64 lastEditMs = 0;
    int savesDuringEdits = 0;
    QTimer editor;
    // 50 ms is shorter than the 100 ms delay of the write-back, so each edit arrives while the
    // delay of the one before still runs and starts it anew. With a longer interval the object
    // would be written between edits.
    editor.setInterval(50);
    // A coarse timer could shift the edits. The gaps should stay close to 50 ms.
    editor.setTimerType(Qt::PreciseTimer);
    QObject::connect(&editor, &QTimer::timeout, [&] {
        // Adds up the saves seen before each edit. The counter does not go back, so even one early
        // write leaves a sum above 0.
        savesDuringEdits += item->saves;
        // `edits` runs from 0 to 9 here, so the values go from 10.0 to 19.0 and the last one is
        // what the database must hold.
        item->setValue(QStringLiteral("pos_x"), 10.0 + edits);
        lastEditMs = clock.elapsed();
        if (++edits == 10)
            editor.stop();
    });
    editor.start();
    QTRY_COMPARE_WITH_TIMEOUT(edits, 10, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(item->saves, 1, 5000);
    QCOMPARE(savesDuringEdits, 0);
    // 100 ms after the last edit (a coarse timer may fire up to 5 % early).
    QVERIFY2(item->savedAtMs.first() - lastEditMs >= 95,
             qPrintable(QStringLiteral("written %1 ms after the last edit").arg(item->savedAtMs.first() - lastEditMs)));
    // Waits longer than one more delay, so that a second write, if one were still scheduled, would
    // show up in the count.
    QTest::qWait(150);
    QCOMPARE(item->saves, 1);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT pos_x FROM item WHERE id=1")).toDouble(), 19.0);
}

void TestPersistentObjects::objectsDueTogetherShareOneTransaction()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVector<int> ids;
    for (int id = 1; id <= 40; ++id)
        ids << id;
    QVERIFY(rig.addItems(ids));
    ItemsModel model(rig.manager.get());
    model.resetFromDb();
    Pxl::PendingWrites *writes = rig.manager->pendingWrites();
    // The counter belongs to the manager and may already have moved, so the test compares
    // differences rather than totals.
    const int before = writes->transactionCount();
    for (int row = 0; row < model.rowCount(); ++row)
        model.itemAt(row)->setValue(QStringLiteral("name"), QStringLiteral("moved %1").arg(row));
    // The event loop has not run since the edits, so none of the 40 objects can have been written
    // yet. Each is scheduled once.
    QCOMPARE(writes->scheduledCount(), 40);
    QTRY_COMPARE(writes->scheduledCount(), 0);
    // Timers of one burst run out within a millisecond or two of each other;
    // one write, or two when the burst straddled a tick.
    QVERIFY2(writes->transactionCount() - before <= 2,
             qPrintable(QString::number(writes->transactionCount() - before)));
    QCOMPARE(rig.scalar(QStringLiteral("SELECT count(*) FROM item WHERE name LIKE 'moved %'")).toInt(), 40);
}

void TestPersistentObjects::saveRightAfterAnEditContainsIt()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    rig.model.itemAt(0)->setValue(QStringLiteral("name"), QStringLiteral("just edited"));
    const QString target = rig.folder.filePath(QStringLiteral("saved.scenario"));
    // No event loop runs between the edit and this call, so the delay cannot have run out. The
    // name gets into the file because saveTo() writes the pending values first.
    QVERIFY(rig.manager->saveTo(target));
    QVERIFY(!rig.model.itemAt(0)->hasPendingValues());
    {
        // The file is read through a connection of its own, so the check sees what was saved and
        // not the manager's cache. The block ends the connection object and its query before
        // removeDatabase(), which Qt requires.
        QSqlDatabase saved = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saved_check"));
        saved.setDatabaseName(target);
        QVERIFY(saved.open());
        QSqlQuery query(saved);
        QVERIFY(query.exec(QStringLiteral("SELECT name FROM item WHERE id=1")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("just edited"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saved_check"));
}

void TestPersistentObjects::saveLeavesOutWhatTheDatabaseRefused_data()
{
    QTest::addColumn<QString>("refusal"); // "foreign key" (fails at COMMIT) or "statement"
    QTest::addColumn<QStringList>("logs");
    QTest::addColumn<QString>("announced");
    // The shared COMMIT fails and logs both objects, since it cannot tell which one was at fault.
    // Then each is written on its own, and item 1 alone fails again: 1, 2, 1.
    QTest::newRow("foreign key") << "foreign key"
                                 << QStringList{"Failed saving 1 to db!", "Failed saving 2 to db!",
                                                "Failed saving 1 to db!"}
                                 << "The values of \"dangling\" (item 1) could not be stored: FOREIGN KEY constraint "
                                    "failed Unable to commit transaction";
    // Here the statement itself fails, so the log names item 1 both times, once in the shared
    // transaction and once in its own.
    QTest::newRow("statement") << "statement"
                               << QStringList{"DB transaction failed: refused to save item 1",
                                              "DB transaction failed: refused to save item 1"}
                               << "The values of \"dangling\" (item 1) could not be stored: DB transaction failed: "
                                  "refused to save item 1";
}

// A value the database refused never entered it: a save writes what the
// database holds (the other objects' edits included) and succeeds; the
// refused object gives up its values and shows the stored ones again. Its
// refusal is announced once, when the database refused it.
void TestPersistentObjects::saveLeavesOutWhatTheDatabaseRefused()
{
    QFETCH(QString, refusal);
    QFETCH(QStringList, logs);
    QFETCH(QString, announced);
    ItemsRig rig({1, 2});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    // Item 1 gets a valid reference and a detail row first. The test can then tell "back to the
    // stored value" from "empty".
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO item_ref VALUES (5);")));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO item_detail VALUES (1, 7.5);")));
    QVERIFY(rig.exec(QStringLiteral("UPDATE item SET ref_id = 5 WHERE id = 1;")));
    // The rig loaded its model before these statements ran, so the rows must be read again.
    rig.model.resetFromDb();
    Item *dangling = rig.model.itemAt(0);
    Item *renamed = rig.model.itemAt(1);
    // This read also puts the detail row into the cache. The checks after the save then cover a
    // related row that must be given up, not just the own columns.
    QCOMPARE(dangling->value(QStringLiteral("detail.level")).toDouble(), 7.5);
    QSignalSpy refused(rig.manager.get(), &Pxl::ScenarioDbManager::valueRefused);
    QSignalSpy changed(dangling, &Pxl::AbstractPersistentObject::somethingChanged);
    dangling->setValue(QStringLiteral("name"), QStringLiteral("dangling"));
    dangling->setValue(QStringLiteral("detail.level"), 3.0);
    // 999 has no row in item_ref, which shows at COMMIT. The other case makes the item's own save
    // throw.
    if (refusal == QLatin1String("foreign key"))
        dangling->setValue(QStringLiteral("ref_id"), 999);
    else
        dangling->failSave = true;
    renamed->setValue(QStringLiteral("name"), QStringLiteral("renamed"));
    // The edits have signalled their keys by now. Dropping those signals leaves the ones sent when
    // the refused values are given up.
    changed.clear();
    // Messages must be announced before the call that logs them. Each call covers one message, and
    // Qt Test fails the test when an announced one does not come, so the list also proves how
    // often writing was tried.
    for (const QString &line : qAsConst(logs))
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
    QTest::ignoreMessage(QtWarningMsg, "Saving without the refused values of dangling");
    const QString target = rig.folder.filePath(QStringLiteral("refused.scenario"));
    QString reason;
    QVERIFY2(rig.manager->saveTo(target, &reason), qPrintable(reason));
    QCOMPARE(refused.count(), 1);
    // The text names the object by its pending name "dangling", not by the stored "item 1",
    // because the refusal is reported before the values are given up.
    QCOMPARE(refused.at(0).at(0).toString(), announced);
    // The file holds what the database holds: the stored values of the
    // refused object, the edit of the other one.
    QCOMPARE(ScenarioFiles::shell(target, QStringLiteral("SELECT id, name, ref_id FROM item ORDER BY id;\n"
                                                         "SELECT item_id, level FROM item_detail ORDER BY item_id;")),
             QStringLiteral("1|item 1|5\n2|renamed|\n1|7.5\n2|\n"));
    // The refused object shows the stored values again and says so.
    QVERIFY(!dangling->hasPendingValues());
    QCOMPARE(dangling->value(QStringLiteral("name")).toString(), QStringLiteral("item 1"));
    QCOMPARE(dangling->value(QStringLiteral("ref_id")).toInt(), 5);
    QCOMPARE(dangling->value(QStringLiteral("detail.level")).toDouble(), 7.5);
    // Each edited key must be signalled once more, or a view would go on showing a refused value.
    // ref_id was edited in the foreign key case alone.
    QSet<QString> expected{QStringLiteral("name"), QStringLiteral("detail.level")};
    if (refusal == QLatin1String("foreign key"))
        expected.insert(QStringLiteral("ref_id"));
    QCOMPARE(persistentSignalledKeys(changed), expected);
    // Nothing waits any more: the next save neither fails nor names it again.
    QVERIFY(rig.manager->saveTo(target));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(rig.manager->pendingWrites()->scheduledCount(), 0);
}

void TestPersistentObjects::failingSaveRollsBackAndTheNextFlushWritesIt()
{
    ItemsRig rig({1, 2, 3});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *first = rig.model.itemAt(0);
    Item *second = rig.model.itemAt(1);
    second->failSave = true;
    QSignalSpy refused(rig.manager.get(), &Pxl::ScenarioDbManager::valueRefused);
    // Once in the shared transaction, once in its own.
    QTest::ignoreMessage(QtCriticalMsg, "DB transaction failed: refused to save item 2");
    QTest::ignoreMessage(QtCriticalMsg, "DB transaction failed: refused to save item 2");
    first->setValue(QStringLiteral("name"), QStringLiteral("first"));
    second->setValue(QStringLiteral("name"), QStringLiteral("second"));
    // Both in one write, as when their timers run out together.
    QVERIFY(!rig.manager->writePendingValues());
    // Two failures, but the refusal is announced once below: a failure in the shared transaction
    // does not yet say which object is to blame.
    QCOMPARE(second->failedSaves, 2);
    // The shared transaction was rolled back; the first object was written
    // again on its own, so the refused one holds back nothing else.
    QCOMPARE(first->saves, 2);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=1")).toString(), QStringLiteral("first"));
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=2")).toString(), QStringLiteral("item 2"));
    // A transaction left open would make each later write fail at its beginning.
    QVERIFY(!persistentInTransaction(rig.db()));
    QVERIFY(!first->hasPendingValues());
    QVERIFY(second->hasPendingValues());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(),
             QStringLiteral("The values of \"second\" (item 2) could not be stored: "
                            "DB transaction failed: refused to save item 2"));
    // The cached values stay, so the view does not jump back.
    QCOMPARE(second->value(QStringLiteral("name")).toString(), QStringLiteral("second"));
    // Item 2 is not edited again. It gets written because it stayed scheduled, and the edit of
    // item 3 starts the flush that takes both along.
    second->failSave = false;
    rig.model.itemAt(2)->setValue(QStringLiteral("name"), QStringLiteral("third"));
    QTRY_COMPARE(rig.manager->pendingWrites()->scheduledCount(), 0);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM item ORDER BY id)"))
                 .toString(),
             QStringLiteral("first,second,third"));
}

void TestPersistentObjects::refusedForeignKeyHoldsBackOnlyItsObject()
{
    ItemsRig rig({1, 2});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *dangling = rig.model.itemAt(0);
    Item *renamed = rig.model.itemAt(1);
    QSignalSpy refused(rig.manager.get(), &Pxl::ScenarioDbManager::valueRefused);
    // A deferred foreign key fails only at COMMIT: of the shared transaction,
    // then of the dangling object's own.
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 1 to db!");
    // A failed COMMIT of the shared transaction is logged for each object in it, including the
    // innocent item 2.
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 2 to db!");
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 1 to db!");
    // This test puts nothing into item_ref, so the reference to 99 cannot be met.
    dangling->setValue(QStringLiteral("ref_id"), 99);
    renamed->setValue(QStringLiteral("name"), QStringLiteral("renamed"));
    QVERIFY(!rig.manager->writePendingValues());
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=2")).toString(), QStringLiteral("renamed"));
    QVERIFY(!renamed->hasPendingValues());
    QVERIFY(dangling->hasPendingValues());
    QCOMPARE(refused.count(), 1);
    // The name was not edited here, so the text says "item 1". Only the beginning is compared, as
    // the driver's wording follows.
    QVERIFY2(refused.at(0).at(0).toString().startsWith(QStringLiteral(
                 "The values of \"item 1\" (item 1) could not be stored: FOREIGN KEY constraint failed")),
             qPrintable(refused.at(0).at(0).toString()));
    // Later writes still leave it out; its refusal is not announced again.
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 1 to db!");
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 2 to db!");
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 1 to db!");
    // The dangling item is still scheduled and joins this write, so the shared transaction fails
    // again and the same three lines are logged. Item 2 still gets through on its own.
    renamed->setValue(QStringLiteral("name"), QStringLiteral("renamed again"));
    QVERIFY(!rig.manager->writePendingValues());
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=2")).toString(),
             QStringLiteral("renamed again"));
    QCOMPARE(refused.count(), 1);
}

// A write whose transaction cannot begin (the connection is inside another
// one) refuses no value: everything stays pending, nobody is told of a refusal.
void TestPersistentObjects::writeThatCannotBeginRefusesNothing()
{
    ItemsRig rig({1, 2});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    QSignalSpy refused(rig.manager.get(), &Pxl::ScenarioDbManager::valueRefused);
    rig.model.itemAt(0)->setValue(QStringLiteral("name"), QStringLiteral("first"));
    rig.model.itemAt(1)->setValue(QStringLiteral("name"), QStringLiteral("second"));
    QSqlDatabase db = rig.db();
    // Opened on the manager's own connection. SQLite has no nested transactions, so the manager's
    // write cannot begin.
    QVERIFY(db.transaction());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed saving: no transaction:")));
    QVERIFY(!rig.manager->writePendingValues());
    QVERIFY(rig.model.itemAt(0)->hasPendingValues() && rig.model.itemAt(1)->hasPendingValues());
    QCOMPARE(refused.count(), 0);
    QVERIFY(db.rollback());
    // With the outer transaction gone the same values are written without any new edit, which
    // shows that the failed attempt kept them.
    QVERIFY(rig.manager->writePendingValues());
    QCOMPARE(rig.scalar(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM item ORDER BY id)"))
                 .toString(),
             QStringLiteral("first,second"));
}

void TestPersistentObjects::valuesTheDatabaseCannotTakeAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("reason");
    // An empty reason in this table means that the value is accepted. Otherwise it is the end of
    // the expected message.
    QTest::newRow("NaN") << "pos_x" << QVariant(std::nan("")) << "nan is not a number";
    QTest::newRow("infinity") << "pos_x" << QVariant(HUGE_VAL) << "inf is not a number";
    // The value is set through a computed key, and the refusal must name that key and not pos_x
    // behind it.
    QTest::newRow("computed NaN") << "calc.doubled" << QVariant(std::nan("")) << "nan is not a number";
    // A variant made from a type alone is null but knows its type. The name column does not allow
    // null, while pos_x in the next row does.
    QTest::newRow("null for NOT NULL") << "name" << QVariant(QVariant::String) << "the column needs a value";
    QTest::newRow("null that may be null") << "pos_x" << QVariant(QVariant::Double) << "";
}

void TestPersistentObjects::valuesTheDatabaseCannotTakeAreRefused()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, reason);
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    // Gives each case a known start: 2.0 for pos_x and therefore 4.0 for calc.doubled. It is
    // written at once, so a pending value seen later can come from the tested value alone.
    item->setValue(QStringLiteral("pos_x"), 2.0);
    QVERIFY(rig.manager->writePendingValues());
    QSignalSpy refused(rig.manager.get(), &Pxl::ScenarioDbManager::valueRefused);
    QSignalSpy changed(item, &Pxl::AbstractPersistentObject::somethingChanged);
    const QVariant before = item->value(key);
    if (!reason.isEmpty()) {
        const QString text = QStringLiteral("The value of \"%1\" of \"item 1\" was refused: %2").arg(key, reason);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
        // A refused value is turned away before it reaches the cache. The caller gets the old
        // value back, nothing is signalled and nothing waits to be written.
        QCOMPARE(item->setValue(key, value), before);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), text);
        QVERIFY(!item->hasPendingValues());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(item->value(key), before);
    } else {
        item->setValue(key, value);
        QVERIFY(item->hasPendingValues());
        QVERIFY(rig.manager->writePendingValues());
        QCOMPARE(refused.count(), 0);
    }
}

void TestPersistentObjects::failedCommitIsRolledBackAndStaysScheduled()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1}));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO item_ref VALUES (5);")));
    ItemsModel model(rig.manager.get());
    model.resetFromDb();
    Item *item = model.itemAt(0);
    // A deferred foreign key fails only at COMMIT.
    QTest::ignoreMessage(QtCriticalMsg, "Failed saving 1 to db!");
    item->setValue(QStringLiteral("ref_id"), 99);
    // The save counter reaches 1 although the COMMIT fails, because it counts the object's
    // statements having run, not their being committed.
    QTRY_COMPARE(item->saves, 1);
    QVERIFY(!persistentInTransaction(rig.db()));
    QVERIFY(rig.scalar(QStringLiteral("SELECT ref_id FROM item WHERE id=1")).isNull());
    QVERIFY(item->hasPendingValues());
    // 5 exists in item_ref. The new edit replaces the refused value in the cache, and the next
    // delayed write succeeds.
    item->setValue(QStringLiteral("ref_id"), 5);
    QTRY_VERIFY(!item->hasPendingValues());
    QCOMPARE(rig.scalar(QStringLiteral("SELECT ref_id FROM item WHERE id=1")).toInt(), 5);
}

void TestPersistentObjects::saveInTransaction()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    QSqlDatabase db = rig.db();

    item->setValue(QStringLiteral("name"), QStringLiteral("with the operation"));
    // The object's pending name and the caller's statements go into one transaction, so either
    // both are stored or neither is. The callback reports failure by throwing, which
    // execQueryOrThrow() does for it.
    QVERIFY(item->saveInTransaction([&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO item_use VALUES (1);"));
        Pxl::execQueryOrThrow(query);
    }));
    QVERIFY(!item->hasPendingValues());
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=1")).toString(),
             QStringLiteral("with the operation"));
    QCOMPARE(rig.scalar(QStringLiteral("SELECT count(*) FROM item_use")).toInt(), 1);

    // The operation fails: both its rows and the pending values are rolled
    // back; the values wait for the next write-back.
    item->setValue(QStringLiteral("name"), QStringLiteral("rolled back"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^DB transaction failed: INSERT INTO nowhere")));
    // The first INSERT succeeds before the second one throws. The count staying at 1 therefore
    // proves a rollback and not merely a statement that never ran.
    QVERIFY(!item->saveInTransaction([&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO item_use VALUES (1);"));
        Pxl::execQueryOrThrow(query);
        QSqlQuery failing(db);
        failing.prepare(QStringLiteral("INSERT INTO nowhere VALUES (1);"));
        Pxl::execQueryOrThrow(failing);
    }));
    QVERIFY(!persistentInTransaction(db));
    QCOMPARE(rig.scalar(QStringLiteral("SELECT count(*) FROM item_use")).toInt(), 1);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=1")).toString(),
             QStringLiteral("with the operation"));
    QVERIFY(item->hasPendingValues());
    // Nobody sets the name again: the rolled back value is still scheduled, and the delayed write
    // stores it once the event loop runs.
    QTRY_COMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=1")).toString(),
                 QStringLiteral("rolled back"));

    // A failing COMMIT is rolled back and reported.
    QTest::ignoreMessage(QtCriticalMsg, "Failed carrying out sql on PersistentRig::Item : 1");
    // There is no item 77. The callback itself ends normally, and the broken reference shows at
    // COMMIT, so the failure takes a different path from the thrown one above.
    QVERIFY(!item->saveInTransaction([&] {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO item_use VALUES (77);"));
        Pxl::execQueryOrThrow(query);
    }));
    QVERIFY(!persistentInTransaction(db));
    QCOMPARE(rig.scalar(QStringLiteral("SELECT count(*) FROM item_use")).toInt(), 1);
}

void TestPersistentObjects::removal_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("reloaded");
    QTest::addColumn<QString>("log");
    // "removed" says whether the item is gone, "reloaded" whether the model reads its rows again.
    // They differ when the COMMIT fails: the item stays, but the model is reloaded.
    QTest::newRow("committed") << QString() << true << true << QString();
    QTest::newRow("statement fails") << QStringLiteral("statement") << false << false
                                     << QStringLiteral("DB transaction failed: refused to remove item 2");
    QTest::newRow("commit fails") << QStringLiteral("commit") << false << true
                                  << QStringLiteral("Failed removing 2 from db!");
}

void TestPersistentObjects::removal()
{
    QFETCH(QString, failure);
    QFETCH(bool, removed);
    QFETCH(bool, reloaded);
    QFETCH(QString, log);
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2, 3}));
    // A row in item_use refers to item 2, so deleting the item breaks that reference, which is
    // found at COMMIT.
    if (failure == QLatin1String("commit"))
        QVERIFY(rig.exec(QStringLiteral("INSERT INTO item_use VALUES (2);")));
    ItemsModel model(rig.manager.get());
    model.resetFromDb();
    Item *item = model.itemAt(1);
    item->failRemove = failure == QLatin1String("statement");
    // A pending edit at the time of removal must go with the item when the removal succeeds, and
    // must survive when it fails. The end of the test checks both.
    item->setValue(QStringLiteral("name"), QStringLiteral("pending"));
    // Another row appears meanwhile: a reload shows it.
    QVERIFY(rig.addItems({4}));
    QSignalSpy finished(rig.manager.get(), &Pxl::ScenarioDbManager::transitionFinished);
    if (!log.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(log));
    item->removeFromDb();
    // The transition must be finished exactly once on return, whether the removal succeeded or
    // not, and the depth must be back at 0. Otherwise the manager would remain in a transition.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.manager->transitionDepth(), 0);
    QVERIFY(!persistentInTransaction(rig.db()));
    // The test goes on reading `item` after a successful removal. The object is no longer alive
    // for the program, but its memory must last until the event loop runs.
    QCOMPARE(Pxl::AbstractPersistentObject::isAlive(item), !removed);
    QCOMPARE(item->removedCalls, removed ? 1 : 0);
    // Three rows were loaded and a fourth was added since. Committed: reloaded without item 2, so
    // 3. Failed COMMIT: reloaded with all, so 4. Failed statement: not reloaded, so still 3.
    QCOMPARE(model.rowCount(), reloaded ? (removed ? 3 : 4) : 3);
    QCOMPARE(model.rowOfId(2) >= 0, !removed);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT count(*) FROM item WHERE id=2")).toInt(), removed ? 0 : 1);
    if (!removed) {
        // The reload keeps the object that already stands for id 2. Pointers held elsewhere stay
        // good, and so does the pending name.
        QCOMPARE(model.objectAt(model.rowOfId(2)), item);
        QTRY_VERIFY(!item->hasPendingValues());
        QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=2")).toString(), QStringLiteral("pending"));
    } else {
        QCOMPARE(rig.manager->pendingWrites()->scheduledCount(), 0);
    }
}

void TestPersistentObjects::updateFromRecord()
{
    ItemsRig rig({1});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    Item *item = rig.model.itemAt(0);
    QSignalSpy changes(item, &Pxl::AbstractPersistentObject::somethingChanged);
    // Runs the model's own SELECT, so the record has the columns in the form in which the object
    // received them.
    QSqlQuery query = Pxl::AbstractPersistentObjectsModel::selectAll(rig.db(), rig.model.tableName(), rig.model.columns());
    QVERIFY(query.next());
    QSqlRecord row = query.record();
    // The row equals what the object holds, so a refresh that finds no difference is silent.
    item->updateFromRecord(row);
    QCOMPARE(changes.count(), 0);
    // Changes the copy in memory and not the database, which is as if another writer had stored
    // 8.0 before the row was read.
    row.setValue(QStringLiteral("pos_x"), 8.0);
    item->updateFromRecord(row);
    QCOMPARE(persistentSignalledKeys(changes),
             (QSet<QString>{QStringLiteral("pos_x"), QStringLiteral("calc.doubled")}));
    // The changed key comes first and its dependents after it. The set compared above cannot show
    // this order.
    QCOMPARE(changes.first().value(0).toString(), QStringLiteral("pos_x"));
    // One entry after two updates: the first one, which changed nothing, did not call the hook for
    // any column.
    QCOMPARE(item->afterSet, QStringList{QStringLiteral("pos_x")});
    QCOMPARE(item->value(QStringLiteral("pos_x")).toDouble(), 8.0);
    // Nothing is written back.
    QVERIFY(!item->hasPendingValues());
}

void TestPersistentObjects::droppedObjectStopsItsTimer()
{
    ItemsRig rig({1, 2});
    QVERIFY2(rig.ready, qPrintable(rig.error));
    // A QPointer turns null when its object is destroyed, so the test can see both the dropped
    // state and the later destruction.
    QPointer<Item> item = rig.model.itemAt(0);
    item->setValue(QStringLiteral("name"), QStringLiteral("gone soon"));
    QVERIFY(rig.exec(QStringLiteral("DELETE FROM item WHERE id=1;")));
    // The row is gone from the database, so reading it again drops the object. Its edit must be
    // dropped too, or a timer would later write to a row that no longer exists.
    rig.model.reload();
    QVERIFY(!Pxl::AbstractPersistentObject::isAlive(item));
    // The object can still be asked here because it is destroyed from the event loop, which
    // QTRY_VERIFY runs below.
    QVERIFY(!item->hasPendingValues());
    QCOMPARE(rig.manager->pendingWrites()->scheduledCount(), 0);
    QTRY_VERIFY(item.isNull());
    QCOMPARE(rig.model.rowCount(), 1);
}

void TestPersistentObjects::managerEndWritesPendingValues()
{
    {
        PersistentRig::Rig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        QVERIFY(rig.addItems({1}));
        // A local model would still be alive when the manager is reset below. On the heap, nothing
        // in this scope destroys it after that.
        auto *model = new ItemsModel(rig.manager.get());
        model->resetFromDb();
        model->itemAt(0)->setValue(QStringLiteral("name"), QStringLiteral("written at the end"));
        // Destroys the manager while the delay of the edit still runs. The event loop has not run,
        // so the name can reach the file in no other way than by a write during destruction.
        rig.manager.reset();
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("end_check"));
        // The rig is still in scope without its manager, and its folder leads to the database file
        // that the manager had open.
        check.setDatabaseName(rig.folder.filePath(QStringLiteral("objects.db")));
        QVERIFY(check.open());
        QSqlQuery query(check);
        QVERIFY(query.exec(QStringLiteral("SELECT name FROM item WHERE id=1")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("written at the end"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("end_check"));
}

HALCYRA_TEST_MAIN(TestPersistentObjects)
#include "tst_persistentobjects.moc"
