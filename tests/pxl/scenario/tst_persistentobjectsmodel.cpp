// Models of persistent objects: reset, the reload that keeps the objects of
// remaining rows (checked against Python's difflib), adding rows and the
// five filter proxies, each under QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include "support/persistentrig.h"
#include "pxl/scenario/filtermodeldspspeakers.h"
#include "pxl/scenario/filtermodellistenerpositions.h"
#include "pxl/scenario/filtermodelloudspeakersystems.h"
#include "pxl/scenario/filtermodelnovirtualmatrix.h"
#include "pxl/scenario/filtermodelpresetsearch.h"
#include "pxl/scenario/matchingblocks.h"
#include "pxl/scenario/pendingwrites.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

using PersistentRig::Item;
using PersistentRig::ItemsModel;

// The id lists of a table before and after a change (a member of the test
// class, so not file-local).
struct ModelReloadCase
{
    // In the "any order" cases both lists may be unsorted and repeat ids; in the other cases they
    // ascend without repeats, so they can also be read as table contents.
    QVector<int> before;
    QVector<int> after;
};

namespace {

// "remove first last" / "insert first last" in the order the model announces them.
QStringList modelEventsFromBlocks(const QVector<Pxl::MatchingBlock> &blocksWithClosing)
{
    QStringList events;
    // c and g are the first positions of the old and new list not yet handled, d is the row the
    // model has reached. For {1, 2, 3} to {1, 3, 4} the blocks are (0,0,1), (2,1,1) and (3,3,0):
    // the second gives "remove 1 1", the closing one "insert 2 2". Without the closing block,
    // changes behind the last match would go unreported.
    int c = 0, g = 0, d = 0;
    for (const Pxl::MatchingBlock &b : blocksWithClosing) {
        if (b.first > c)
            events << QStringLiteral("remove %1 %2").arg(d).arg(d + b.first - c - 1);
        if (b.second > g)
            events << QStringLiteral("insert %1 %2").arg(d).arg(d + b.second - g - 1);
        // Only inserted and kept rows move d forward. Removed rows are already gone from the model
        // at this point, so counting them would shift all later row numbers.
        d += (b.second - g) + b.size;
        c = b.first + b.size;
        g = b.second + b.size;
    }
    return events;
}

// Joins blocks that continue each other, so that a decomposition into smaller pieces compares
// equal to difflib's. (0,0,1) followed by (1,1,2) becomes (0,0,3).
QVector<Pxl::MatchingBlock> modelMergedBlocks(const QVector<Pxl::MatchingBlock> &blocks)
{
    QVector<Pxl::MatchingBlock> merged;
    for (const Pxl::MatchingBlock &b : blocks) {
        // Both sides have to continue without a gap. (0,0,1) and (2,1,1) stay apart, because an
        // old row was removed between them.
        if (!merged.isEmpty() && merged.last().first + merged.last().size == b.first
            && merged.last().second + merged.last().size == b.second) {
            merged.last().size += b.size;
        } else {
            merged.append(b);
        }
    }
    return merged;
}

// Keeps each id from 1 to range with the given probability in percent. The result ascends strictly
// and may be empty.
QVector<int> modelRandomAscending(QRandomGenerator &random, int range, int percent)
{
    QVector<int> ids;
    for (int id = 1; id <= range; ++id) {
        if (int(random.bounded(100)) < percent)
            ids << id;
    }
    return ids;
}

QJsonArray modelJsonIds(const QVector<int> &ids)
{
    QJsonArray array;
    for (int id : ids)
        array.append(id);
    return array;
}

// Empties the table before adding, so that it holds exactly the given ids afterwards. False means
// that one of the two steps failed, and the table may then already be empty.
bool modelSetItemIds(PersistentRig::Rig &rig, const QVector<int> &ids)
{
    if (!rig.exec(QStringLiteral("DELETE FROM item;")))
        return false;
    return rig.addItems(ids);
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order of their declaration. Only
// reloadMatchesDifflib and its data function use the shared maps; the other tests build a rig of
// their own and do not depend on each other.
class TestPersistentObjectsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test finds this function by the suffix _data and calls it before the test of the same
    // name, so the two have to be renamed together.
    void reloadMatchesDifflib_data();
    void reloadMatchesDifflib();
    void reloadRefreshesChangedRowsOnly();
    void resetAndRoles();
    void failingSelectChangesNothing();
    void addObject();
    void addObjectFailureKeepsPendingValues();
    void deviceProxies();
    void listenerPositionProxy();
    void presetSearchProxy();

private:
    // The key is the name of the data row. QMap iterates in key order, which initTestCase relies
    // on when it pairs the oracle's answers with the cases by position.
    QMap<QString, ModelReloadCase> m_cases;
    // difflib's answer for each case under the same key, including the closing block of size 0.
    QMap<QString, QVector<Pxl::MatchingBlock>> m_pythonBlocks;
};

// Collects fixed and random cases and has Python decompose them all in one run. If a check fails
// here, Qt Test does not run the test functions.
void TestPersistentObjectsModel::initTestCase()
{
    m_cases.insert(QStringLiteral("one removed, one added"), {{1, 2, 3}, {1, 3, 4}});
    m_cases.insert(QStringLiteral("unchanged"), {{2, 5, 9}, {2, 5, 9}});
    m_cases.insert(QStringLiteral("last rows vanish"), {{1, 2, 3}, {}});
    m_cases.insert(QStringLiteral("from empty"), {{}, {4, 7}});
    m_cases.insert(QStringLiteral("one insertion in the middle"), {{1, 2, 4, 5}, {1, 2, 3, 4, 5}});
    for (int seed = 1; seed <= 12; ++seed) {
        // The seed depends only on the loop counter, so each run tests the same lists and a
        // failing "random 5" can be repeated.
        QRandomGenerator random(quint32(seed * 7919));
        // Ids run up to a limit between 10 and 59, and each list keeps 30 to 79 percent of them.
        // The braces evaluate from left to right, so the old list is always drawn before the new
        // one.
        const int range = 10 + int(random.bounded(50));
        m_cases.insert(QStringLiteral("random %1").arg(seed),
                       {modelRandomAscending(random, range, 30 + int(random.bounded(50))),
                        modelRandomAscending(random, range, 30 + int(random.bounded(50)))});
    }
    // Lists in any order with repeated ids take the general decomposition.
    for (int seed = 1; seed <= 6; ++seed) {
        QRandomGenerator random(quint32(seed * 104729));
        ModelReloadCase c;
        // Up to 24 entries are drawn from only six values, 0 to 5, so longer lists are bound to
        // contain repeats. A length of 0 is possible too.
        for (int k = int(random.bounded(25)); k > 0; --k)
            c.before << int(random.bounded(6));
        for (int k = int(random.bounded(25)); k > 0; --k)
            c.after << int(random.bounded(6));
        m_cases.insert(QStringLiteral("any order %1").arg(seed), c);
    }
    // The cases are sent without their names, in the iteration order of m_cases. The answers have
    // to come back in the same order.
    QJsonArray cases;
    for (const ModelReloadCase &c : qAsConst(m_cases))
        cases.append(QJsonObject{{QStringLiteral("a"), modelJsonIds(c.before)},
                                 {QStringLiteral("b"), modelJsonIds(c.after)}});
    // The script is looked up below HALCYRA_SOURCE_DIR, so this variable has to be set in the
    // environment of the test.
    const auto out = HalcyraTest::runPythonOracle(
        qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/scenario/matching_blocks.py"),
        QJsonDocument(QJsonObject{{QStringLiteral("cases"), cases}}));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray answers = out.json.object().value(QStringLiteral("blocks")).toArray();
    // The loop below indexes the answers by the position of the case, so a different count would
    // make the pairing meaningless.
    QCOMPARE(answers.size(), m_cases.size());
    int k = 0;
    for (auto it = m_cases.cbegin(); it != m_cases.cend(); ++it, ++k) {
        QVector<Pxl::MatchingBlock> blocks;
        for (const QJsonValue &b : answers.at(k).toArray()) {
            const QJsonArray t = b.toArray();
            // Each answer is a triple in the order of MatchingBlock: position in the old list,
            // position in the new list, length.
            blocks.append({t.at(0).toInt(), t.at(1).toInt(), t.at(2).toInt()});
        }
        m_pythonBlocks.insert(it.key(), blocks);
    }
}

void TestPersistentObjectsModel::reloadMatchesDifflib_data()
{
    QTest::addColumn<QString>("name");
    for (auto it = m_cases.cbegin(); it != m_cases.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TestPersistentObjectsModel::reloadMatchesDifflib()
{
    QFETCH(QString, name);
    const ModelReloadCase c = m_cases.value(name);
    const QVector<Pxl::MatchingBlock> python = m_pythonBlocks.value(name);
    // The closing block makes even the answer for two empty lists non-empty, so an empty value
    // here means that no answer was stored under this name.
    QVERIFY(!python.isEmpty());

    // The decomposition itself: difflib merges adjacent blocks and closes the list.
    QVector<Pxl::MatchingBlock> ours = modelMergedBlocks(Pxl::matchingBlocks(c.before, c.after));
    // The closing block is added after merging. For {2, 5, 9} unchanged, (3,3,0) directly
    // continues (0,0,3) and modelMergedBlocks would swallow it.
    ours.append({int(c.before.size()), int(c.after.size()), 0});
    QCOMPARE(ours, python);
    // The rest of the test tells rows apart by id, with one object kept for each, which does not
    // work for lists with repeated ids.
    if (name.startsWith(QLatin1String("any order")))
        return;

    // The rig is declared before the model and the model before its tester, so they are destroyed
    // in the opposite order and the model never outlives the manager it was given.
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(modelSetItemIds(rig, c.before));
    ItemsModel model(rig.manager.get());
    // Attached before the first load, so the tester watches the reset as well as the reload and
    // reports violations as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.resetFromDb();
    // QPointer turns null when its object is deleted, so the entries can still be examined after
    // the reload has removed rows.
    QMap<int, QPointer<Pxl::AbstractPersistentObject>> objectsBefore;
    for (int row = 0; row < model.rowCount(); ++row)
        objectsBefore.insert(model.idAt(row), model.objectAt(row));

    // Recording starts after the initial reset, so the list holds only what reload announces. Row
    // numbers refer to the model at the moment of each signal, which is also how
    // modelEventsFromBlocks counts.
    QStringList events;
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&events](const QModelIndex &, int first, int last) {
                events << QStringLiteral("remove %1 %2").arg(first).arg(last);
            });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&events](const QModelIndex &, int first, int last) {
        events << QStringLiteral("insert %1 %2").arg(first).arg(last);
    });
    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Rows that stay are deleted and inserted again in the table. The model must recognise them by
    // id and see equal values, hence the expected zero dataChanged signals below.
    QVERIFY(modelSetItemIds(rig, c.after));
    model.reload();

    QCOMPARE(events, modelEventsFromBlocks(python));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(dataChanges.count(), 0);
    QVector<int> idsAfter;
    for (int row = 0; row < model.rowCount(); ++row) {
        idsAfter << model.idAt(row);
        // A row that remains keeps the very same object, not just an equal one; pointers held
        // elsewhere stay valid across a reload.
        if (objectsBefore.contains(model.idAt(row)))
            QCOMPARE(model.objectAt(row), objectsBefore.value(model.idAt(row)).data());
    }
    QCOMPARE(idsAfter, c.after);
    // Objects of vanished rows are dead at once and deleted later.
    for (auto it = objectsBefore.cbegin(); it != objectsBefore.cend(); ++it) {
        if (!c.after.contains(it.key()))
            QVERIFY(!Pxl::AbstractPersistentObject::isAlive(it.value()));
    }
}

// Changes one row directly in the table, past the model, and checks that reload reports this row
// alone.
void TestPersistentObjectsModel::reloadRefreshesChangedRowsOnly()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2, 3}));
    ItemsModel model(rig.manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.resetFromDb();
    QSignalSpy dataChanges(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy objectChanges(&model, &Pxl::AbstractPersistentObjectsModel::objectChanged);
    QVERIFY(rig.exec(QStringLiteral("UPDATE item SET pos_x = 30 WHERE id = 3;")));
    model.reload();
    // One column changed, but two signals are expected: one for the stored pos_x and one for
    // calc.doubled, the calculated value that follows from it. Both name row 2, the row of id 3.
    QCOMPARE(objectChanges.count(), 2);
    QCOMPARE(objectChanges.at(0), (QList<QVariant>{2, QStringLiteral("pos_x")}));
    QCOMPARE(objectChanges.at(1), (QList<QVariant>{2, QStringLiteral("calc.doubled")}));
    QCOMPARE(dataChanges.count(), 2);
    const QModelIndex topLeft = dataChanges.first().at(0).toModelIndex();
    const QModelIndex bottomRight = dataChanges.first().at(1).toModelIndex();
    // The change is announced for the full row, columns 0 to 3, and not only for the cell of
    // pos_x.
    QCOMPARE(topLeft, model.index(2, 0));
    QCOMPARE(bottomRight, model.index(2, 3));
    QCOMPARE(model.index(2, 2).data().toDouble(), 30.0);
    // A value taken over from the database must not count as an edit, or it would be due to be
    // written back.
    QVERIFY(!model.itemAt(2)->hasPendingValues());
}

void TestPersistentObjectsModel::resetAndRoles()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({3, 8}));
    ItemsModel model(rig.manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Constructing the model loads nothing; rows appear only with resetFromDb.
    QCOMPARE(model.rowCount(), 0);
    model.resetFromDb();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("item 8"));
    QCOMPARE(model.index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("item 8"));
    QCOMPARE(model.index(1, 0).data(Pxl::AbstractPersistentObjectsModel::IdRole).toInt(), 8);
    QCOMPARE(qvariant_cast<Pxl::AbstractPersistentObject *>(
                 model.index(0, 0).data(Pxl::AbstractPersistentObjectsModel::ObjectRole)),
             model.objectAt(0));
    QCOMPARE(model.rowOfId(8), 1);
    QCOMPARE(model.rowOfId(5), -1);
    // With two rows, -1 and 2 are the nearest rows outside the range. They answer with -1 and
    // null, so callers can test the result instead of checking the row first.
    for (int row : {-1, 2}) {
        QCOMPARE(model.idAt(row), -1);
        QVERIFY(!model.objectAt(row));
    }
    // The expectation has to be set before the call that logs the warning. Role 0 in the pattern
    // is Qt::DisplayRole.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Failed finding data for index .*, role 0$")));
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QCOMPARE(model.data(QModelIndex(), Pxl::AbstractPersistentObjectsModel::IdRole).toInt(), -1);
    QVERIFY(!qvariant_cast<Pxl::AbstractPersistentObject *>(
        model.data(QModelIndex(), Pxl::AbstractPersistentObjectsModel::ObjectRole)));
    // Unlike reload, a reset replaces the objects even though the ids in the table are the same.
    // Pointers kept across a reset must therefore be checked with isAlive.
    QPointer<Pxl::AbstractPersistentObject> first = model.objectAt(0);
    model.resetFromDb();
    QVERIFY(!Pxl::AbstractPersistentObject::isAlive(first));
    QVERIFY(model.objectAt(0) != first);
}

// Both ways of loading have to finish the SELECT before they touch the rows. If they cleared the
// model first, a database error would leave it empty.
void TestPersistentObjectsModel::failingSelectChangesNothing()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2}));
    ItemsModel model(rig.manager.get());
    model.resetFromDb();
    // Renaming the table makes the model's next SELECT fail while the connection itself keeps
    // working.
    QVERIFY(rig.exec(QStringLiteral("ALTER TABLE item RENAME TO item_renamed;")));
    QVERIFY_EXCEPTION_THROWN(model.reload(), Pxa::DbSelectFailed);
    QVERIFY_EXCEPTION_THROWN(model.resetFromDb(), Pxa::DbSelectFailed);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(Pxl::AbstractPersistentObject::isAlive(model.objectAt(0)));
}

// Follows a successful add through its callbacks: pending values are written, the operation
// inserts, the first callback sees the new id with the old rows, the model reloads, and the last
// callback gets the new object.
void TestPersistentObjectsModel::addObject()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2}));
    ItemsModel model(rig.manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.resetFromDb();
    Item *first = model.itemAt(0);
    // This edit exists only in the object so far. The operation below reads the table to prove
    // that addObject wrote it first.
    first->setValue(QStringLiteral("name"), QStringLiteral("pending"));
    QSignalSpy finished(rig.manager.get(), &Pxl::ScenarioDbManager::transitionFinished);
    QStringList steps;
    Pxl::AbstractPersistentObject *added = nullptr;
    // The lambdas capture local variables by reference. That works because addObject has called
    // them all by the time it returns.
    const int id = model.addObject(
        [&](QSqlQuery &query) {
            steps << QStringLiteral("operation");
            // The pending value is already written in this transaction.
            QSqlQuery check(rig.db());
            check.exec(QStringLiteral("SELECT name FROM item WHERE id=1"));
            check.next();
            steps << check.value(0).toString();
            query.prepare(QStringLiteral("INSERT INTO item (name, pos_x) VALUES (?, ?);"));
            query.addBindValue(QStringLiteral("new"));
            query.addBindValue(1.5);
            Pxl::execQueryOrThrow(query);
            // The id returned by the operation is what addObject hands to the callback before the
            // reload and finally returns itself.
            return query.lastInsertId().toInt();
        },
        [&](Pxl::AbstractPersistentObject *object) {
            steps << QStringLiteral("after add %1").arg(model.rowCount());
            added = object;
        },
        [&](int newId) { steps << QStringLiteral("before reload %1 %2").arg(newId).arg(model.rowCount()); });
    QCOMPARE(id, 3);
    // The row count shows where the reload happens: still 2 in the callback before it, 3 once the
    // object is handed over.
    QCOMPARE(steps, (QStringList{QStringLiteral("operation"), QStringLiteral("pending"),
                                 QStringLiteral("before reload 3 2"),
                                 QStringLiteral("after add 3")}));
    QVERIFY(added);
    QCOMPARE(added, model.objectAt(2));
    QCOMPARE(added->name(), QStringLiteral("new"));
    // The object of row 0 survives, so adding goes through a reload that keeps objects and not
    // through a reset.
    QCOMPARE(model.objectAt(0), first);
    // Writing the pending value and inserting the row count as a single transition, and no write
    // stays scheduled afterwards.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!first->hasPendingValues());
    QCOMPARE(rig.manager->pendingWrites()->scheduledCount(), 0);
}

// Covers two failures, one inside the operation and one at COMMIT. In both the caller gets -1 and
// the model keeps its rows.
void TestPersistentObjectsModel::addObjectFailureKeepsPendingValues()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2}));
    ItemsModel model(rig.manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.resetFromDb();
    model.itemAt(1)->setValue(QStringLiteral("name"), QStringLiteral("kept"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    bool afterAddCalled = false;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Add op failed: DB transaction failed: ")));
    const int id = model.addObject(
        [](QSqlQuery &query) {
            // The table is expected to refuse a NULL name. execQueryOrThrow then throws, so the
            // return below is not reached.
            query.prepare(QStringLiteral("INSERT INTO item (name) VALUES (NULL);"));
            Pxl::execQueryOrThrow(query);
            return 0;
        },
        [&](Pxl::AbstractPersistentObject *) { afterAddCalled = true; }, [&](int) { afterAddCalled = true; });
    QCOMPARE(id, -1);
    // Both callbacks set this flag, so it shows that neither ran after the failed operation.
    QVERIFY(!afterAddCalled);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=2")).toString(), QStringLiteral("item 2"));
    // The value written before the failure went with the rollback; it is
    // written again by the next write-back instead of being lost.
    QVERIFY(model.itemAt(1)->hasPendingValues());
    // The write-back happens later from the event loop. QTRY_COMPARE keeps processing events until
    // the value arrives or its timeout ends, where a plain comparison would be too early.
    QTRY_COMPARE(rig.scalar(QStringLiteral("SELECT name FROM item WHERE id=2")).toString(), QStringLiteral("kept"));

    // A failing COMMIT answers -1 as well and leaves no transaction open.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Add obj commit failed:")));
    // Here the operation itself succeeds and returns an id. The reference to row 42, which does
    // not exist, is refused only at COMMIT, so addObject must not pass that id on.
    const int refused = model.addObject(
        [](QSqlQuery &query) {
            query.prepare(QStringLiteral("INSERT INTO item (name, ref_id) VALUES ('dangling', 42);"));
            Pxl::execQueryOrThrow(query);
            return query.lastInsertId().toInt();
        },
        [](Pxl::AbstractPersistentObject *) {}, [](int) {});
    QCOMPARE(refused, -1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT count(*) FROM item")).toInt(), 2);
    QVERIFY(rig.db().transaction());
    rig.db().rollback();
}

// Runs three filters over one device table and checks how rows translate between proxy and source
// in both directions.
void TestPersistentObjectsModel::deviceProxies()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    // 1 virtual matrix, 2 loudspeaker with DSP, 3 loudspeaker without, 4 amplifier with DSP, 5 group.
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO device VALUES (1, 2, 'VM', NULL), (2, 1, 'Top', 7), "
                                    "(3, 1, 'Sub', NULL), (4, 0, 'Amp', 8), (5, 3, 'Group', NULL);")));
    PersistentRig::Devices devices(rig.manager.get());
    devices.resetFromDb();
    QCOMPARE(devices.deviceObjectAt(1)->category(), int(Pxl::DeviceObject::LoudspeakerSystem));
    QCOMPARE(devices.deviceObjectAt(1)->dspId(), 7);
    // A NULL in dsp_id reads as -1, which stands for a device without DSP.
    QCOMPARE(devices.deviceObjectAt(2)->dspId(), -1);
    QVERIFY(!devices.deviceObjectAt(5));

    // Reads column 2, the name, through the proxy, so the comparisons cover which rows pass and in
    // which order.
    const auto names = [](const QAbstractItemModel &proxy) {
        QStringList list;
        for (int row = 0; row < proxy.rowCount(); ++row)
            list << proxy.index(row, 2).data().toString();
        return list;
    };
    Pxl::FilterModelDspSpeakers dspSpeakers(&devices);
    Pxl::FilterModelLoudspeakerSystems speakers(&devices);
    Pxl::FilterModelNoVirtualMatrix noMatrix(&devices);
    QAbstractItemModelTester t1(&dspSpeakers, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&speakers, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t3(&noMatrix, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both conditions have to hold: "Sub" is a loudspeaker without DSP, and "Amp" has a DSP but is
    // no loudspeaker.
    QCOMPARE(names(dspSpeakers), QStringList{QStringLiteral("Top")});
    QCOMPARE(names(speakers), (QStringList{QStringLiteral("Top"), QStringLiteral("Sub")}));
    QCOMPARE(names(noMatrix), (QStringList{QStringLiteral("Top"), QStringLiteral("Sub"), QStringLiteral("Amp"),
                                           QStringLiteral("Group")}));
    // The matrix in source row 0 is hidden, so each later device moves up by one: proxy row 2 is
    // source row 3, the amplifier.
    QCOMPARE(noMatrix.deviceAt(2), devices.deviceObjectAt(3));
    QVERIFY(!noMatrix.deviceAt(4));
    QVERIFY(!noMatrix.deviceAt(-1));
    QCOMPARE(noMatrix.proxyRowOf(devices.deviceObjectAt(3)), 2);
    // An object that the filter hides has no proxy row and answers -1, although it exists in the
    // source.
    QCOMPARE(noMatrix.proxyRowOf(devices.deviceObjectAt(0)), -1);
    QVERIFY(devices.isConsistent());

    // The proxies follow the source: a DSP is given to the subwoofer.
    devices.deviceObjectAt(2)->setValue(QStringLiteral("dsp_id"), 9);
    // Makes the proxy evaluate its filter for all rows again before the names are compared.
    dspSpeakers.invalidate();
    QCOMPARE(names(dspSpeakers), (QStringList{QStringLiteral("Top"), QStringLiteral("Sub")}));
    // Two devices on one DSP row are inconsistent; so is a missing matrix.
    devices.deviceObjectAt(2)->setValue(QStringLiteral("dsp_id"), 8);
    QVERIFY(!devices.isConsistent());
    // Goes back to a DSP row of its own, because 8 belongs to the amplifier. The next check then
    // depends on the matrix alone.
    devices.deviceObjectAt(2)->setValue(QStringLiteral("dsp_id"), 9);
    // Turns the only virtual matrix into a loudspeaker, which leaves the table without one.
    devices.deviceObjectAt(0)->setValue(QStringLiteral("category"), 1);
    QVERIFY(!devices.isConsistent());
}

// Only rows with 0 in the last column pass, which are "FOH" and "Balcony" of the four.
void TestPersistentObjectsModel::listenerPositionProxy()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO listener_object VALUES (1, 'FOH', 0), (2, 'Stalls', 2), "
                                    "(3, 'Balcony', 0), (4, 'Mean', 1);")));
    PersistentRig::ListenersModel listeners(rig.manager.get());
    listeners.resetFromDb();
    Pxl::FilterModelListenerPositions positions(&listeners);
    QAbstractItemModelTester tester(&positions, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(positions.rowCount(), 2);
    QCOMPARE(positions.index(0, 2).data().toString(), QStringLiteral("FOH"));
    QCOMPARE(positions.index(1, 2).data().toString(), QStringLiteral("Balcony"));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO listener_object VALUES (5, 'Delay tower', 0);")));
    // The new row reaches the proxy through the signals of the source's reload; no invalidate is
    // needed.
    listeners.reload();
    QCOMPARE(positions.rowCount(), 3);
}

void TestPersistentObjectsModel::presetSearchProxy()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO preset VALUES (1, 'Virtual Matrix Preset'), (2, 'MAIN LEFT'), "
                                    "(3, 'Fill'), (4, 'Sub arc');")));
    PersistentRig::Presets presets(rig.manager.get());
    presets.resetFromDb();
    // Extra names are keyed by preset id, so these belong to "Fill", whose own name contains
    // neither "sub" nor "unknown".
    presets.extraNames.insert(3, {QStringLiteral("-- unknown --"), QStringLiteral("Cardioid Sub")});
    Pxl::FilterModelPresetSearch search(&presets);
    QAbstractItemModelTester tester(&search, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto shown = [&search]() {
        QStringList list;
        for (int row = 0; row < search.rowCount(); ++row)
            list << search.index(row, 1).data().toString();
        return list;
    };
    // The virtual matrix preset is left out of the count as well as of the list, so four table
    // rows give three.
    QCOMPARE(search.presetCount(), 3);
    QCOMPARE(shown(), (QStringList{QStringLiteral("MAIN LEFT"), QStringLiteral("Fill"), QStringLiteral("Sub arc")}));
    // The search ignores case: "main" finds "MAIN LEFT".
    search.setSearchText(QStringLiteral("main"));
    QCOMPARE(shown(), QStringList{QStringLiteral("MAIN LEFT")});
    search.setSearchText(QStringLiteral("sub"));
    // "Fill" is found through its extra name "Cardioid Sub", "Sub arc" through its own name.
    QCOMPARE(shown(), (QStringList{QStringLiteral("Fill"), QStringLiteral("Sub arc")}));
    search.setSearchText(QStringLiteral("unknown"));
    QCOMPARE(shown(), QStringList{QStringLiteral("Fill")});
    // The hidden preset would match this text by name, but the search cannot bring it back.
    search.setSearchText(QStringLiteral("matrix"));
    QCOMPARE(shown(), QStringList());
    search.setSearchText(QString());
    // With the search cleared all three presets show again, so source row 3 sits at proxy row 2
    // behind the hidden row 0.
    QCOMPARE(search.proxyRowOf(presets.objectAt(3)), 2);
    QCOMPARE(search.proxyRowOf(presets.objectAt(0)), -1);
    // Takes an index of the proxy and yields the source's object: proxy row 0 is source row 1. An
    // invalid index gives null.
    QCOMPARE(Pxl::presetObjectOf(search.index(0, 0)), presets.objectAt(1));
    QVERIFY(!Pxl::presetObjectOf(QModelIndex()));
}

// The class with Q_OBJECT is defined in this source file, so the .moc file has to be included
// below it; without that its meta-object code would not be linked.
HALCYRA_TEST_MAIN(TestPersistentObjectsModel)
#include "tst_persistentobjectsmodel.moc"
