// Item maps that follow a model of persistent objects: a random sequence of
// insertions, destructions, resets and key changes against a reference kept
// here, and the cases a sequence over one model cannot reach (rows of other
// types or without objects, rows removed without their objects).
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "support/persistentrig.h"
#include "support/testmain.h"

using PersistentRig::Item;

// Items of even ids are of their own kind, so a map can take only those.
class SyncEvenItem : public Item
{
    Q_OBJECT
public:
    using Item::Item;
};

// The type follows from the id alone, so a reset that creates the objects anew gives an id the
// same type as before, and the tests can tell from id % 2 == 0 which map should hold it.
class SyncItemsModel : public PersistentRig::ItemsModel
{
    Q_OBJECT
public:
    using ItemsModel::ItemsModel;

protected:
    // Column 0 of the record is read as the id: of the ids 1 to 5, 2 and 4 become SyncEvenItem and
    // the rest plain Item. A SyncEvenItem is an Item too, so a map over Item takes both kinds.
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override
    {
        return row.value(0).toInt() % 2 == 0 ? new SyncEvenItem(this, row) : new Item(this, row);
    }
};

namespace {

// A view item: counts its updates and keeps a set of the living items.
struct SyncTrackItem
{
    SyncTrackItem(int objectId, QSet<int> *living)
        : id(objectId)
        , alive(living)
    {
        alive->insert(id);
    }
    // The set knows ids, not items. If a new item for the same id were created before the old one
    // ended, this removal would strike out the new one, so comparing the set also checks that
    // replaced items go first.
    ~SyncTrackItem() { alive->remove(id); }
    int id;
    int updates = 0;
    QSet<int> *alive;
};

// Records what the synchronizer asks of a map: the items count their own updates, the map counts
// its redraws, and the living set shows which items exist even if items() has lost them.
template<class Object>
class SyncTrackMap : public Pxl::SynchronizedMap<Object, SyncTrackItem>
{
public:
    // An empty onlyKey lets changes of any key through; otherwise acceptsChange() passes that one
    // key.
    SyncTrackMap(bool structuralOnly, const QString &onlyKey)
        : Pxl::SynchronizedMap<Object, SyncTrackItem>(structuralOnly)
        , m_onlyKey(onlyKey)
    {
    }
    // The items go before the set they report to.
    ~SyncTrackMap() override { this->clear(); }
    int refreshes = 0;
    // Being a member of the derived class, this set ends before the base part that holds the
    // items, hence the clear() in the destructor.
    QSet<int> living;

    // Keyed by id rather than by object pointer, so the result can be compared with the reference
    // after a reset has replaced the objects.
    QMap<int, int> updatesById() const
    {
        QMap<int, int> updates;
        for (auto it = this->items().constBegin(); it != this->items().constEnd(); ++it)
            updates.insert(it.value()->id, it.value()->updates);
        return updates;
    }

protected:
    // A new item starts with 0 updates. The tests expect 1 once it is in the map, so they also
    // check that an item is updated once when it is added.
    SyncTrackItem *createItem(Object *object) override { return new SyncTrackItem(object->id(), &living); }
    void updateItem(Object *, SyncTrackItem *item) override { ++item->updates; }
    void refresh() override { ++refreshes; }
    bool acceptsChange(const QString &key) override { return m_onlyKey.isEmpty() || key == m_onlyKey; }

private:
    QString m_onlyKey;
};

// What a map should hold: updates per object id and the refresh count.
struct SyncExpectedMap
{
    // A key here means that the map should hold an item for that id, so one comparison covers both
    // which items exist and how often they were updated.
    QMap<int, int> updates;
    int refreshes = 0;
};

// Delivers the pending deleteLater() requests of any receiver now. The tests do not return to an
// event loop between their steps, so without this call the destruction of objects would not show
// at a known point.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test builds its own rig, models and maps, so the tests share no state and may run in any
// order.
class TestSynchronizer : public QObject
{
    Q_OBJECT

private slots:
    void randomSequenceAgainstReference();
    void rowsWithoutObjectsOrOfOtherKinds();
    void removedRowKeepsItsItem();
    void resetToEmptyModel();
    void updateAllRedoesEveryItem();
};

// Each step does one operation on the model, works out its effect on the two reference maps and
// then compares items, updates, redraws and living items. The seed is fixed, so a failing step
// number leads to the same state on the next run.
void TestSynchronizer::randomSequenceAgainstReference()
{
    // The keys each object announces, in order (declared before the model,
    // whose objects report to them until they end).
    QVector<QPair<int, QString>> announced;
    QSet<QObject *> listened;
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2, 3, 4, 5}));
    SyncItemsModel model(rig.manager.get());
    model.resetFromDb();

    auto listenToAll = [&] {
        for (int row = 0; row < model.rowCount(); ++row) {
            Pxl::AbstractPersistentObject *object = model.objectAt(row);
            if (listened.contains(object))
                continue;
            listened.insert(object);
            const int id = object->id();
            connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                    [&announced, id](const QString &key) { announced.append({id, key}); });
            // Forgetting the pointer matters because a later object may be allocated at the same
            // address; it would then be taken for a known one and its changes would go unrecorded.
            connect(object, &QObject::destroyed, this, [&listened, object] { listened.remove(object); });
        }
    };
    listenToAll();

    QObject view;
    auto *synchronizer = new Pxl::Synchronizer(&model, &view);
    // All items, redrawn only on "pos_x" changes; the even items, redrawn on
    // structural changes only.
    auto positions = std::make_shared<SyncTrackMap<Item>>(false, QStringLiteral("pos_x"));
    // For this map the reference counts an update on any key but no redraw, which is the
    // difference structuralOnly makes for value changes.
    auto evens = std::make_shared<SyncTrackMap<SyncEvenItem>>(true, QString());
    synchronizer->addMap(positions);
    synchronizer->addMap(evens);

    SyncExpectedMap expectPositions;
    SyncExpectedMap expectEvens;
    // Rebuilds the reference from the model's current rows. The count is 1 because a refill
    // creates new items, whatever the old ones had counted.
    auto takeAll = [&](SyncExpectedMap &expected, bool evensOnly) {
        expected.updates.clear();
        for (int row = 0; row < model.rowCount(); ++row) {
            const int id = model.idAt(row);
            if (!evensOnly || id % 2 == 0)
                expected.updates.insert(id, 1);
        }
    };
    takeAll(expectPositions, false);
    takeAll(expectEvens, true);
    expectPositions.refreshes = 1; // filled on attachment
    expectEvens.refreshes = 1;     // filled with at least one item

    QRandomGenerator random(4711);
    // Continues after the ids 1 to 5 and only grows, so no id is used twice and an insertion
    // cannot overwrite the count of an existing entry.
    int nextId = 6;
    // Counts blocks of rows, not rows: three new rows announced as one block add one redraw to the
    // positions.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int step = 0; step < 300; ++step) {
        announced.clear();
        inserted.clear();
        const int rows = model.rowCount();
        // An empty model forces an insertion, since the other operations pick a row with
        // bounded(rows). Otherwise 0 to 2 insert, 3 and 4 destroy, 5 resets and 6 to 9 change a
        // value.
        const int op = rows == 0 ? 0 : int(random.bounded(10));
        QString what;
        if (op < 3) {
            // New rows, some between the existing ones (ids leave gaps).
            QVector<int> ids;
            const int count = 1 + int(random.bounded(3));
            for (int k = 0; k < count; ++k) {
                ids << nextId;
                nextId += 1 + int(random.bounded(2));
            }
            what = QStringLiteral("insert");
            QVERIFY(rig.addItems(ids));
            model.reload();
            for (int id : ids) {
                expectPositions.updates.insert(id, 1);
                // Even ids get an entry, but no redraw is added for this map: the reference
                // expects inserted rows to leave its refresh count alone.
                if (id % 2 == 0)
                    expectEvens.updates.insert(id, 1);
            }
            // Every block of rows holds items, so the positions redraw once per block.
            expectPositions.refreshes += inserted.count();
        } else if (op < 5) {
            what = QStringLiteral("destroy");
            const int row = int(random.bounded(rows));
            const int id = model.idAt(row);
            model.objectAt(row)->removeFromDb();
            flushDeferredDeletes();
            expectPositions.updates.remove(id);
            expectEvens.updates.remove(id);
            ++expectPositions.refreshes;
            // Counted for odd ids as well. The positions map took the object, so it was connected,
            // and its end redraws both maps even if this one held no item for it.
            ++expectEvens.refreshes;
        } else if (op < 6) {
            what = QStringLiteral("reset");
            model.resetFromDb();
            takeAll(expectPositions, false);
            takeAll(expectEvens, true);
            ++expectPositions.refreshes;
            // The structural map is redrawn by the refill only if it took an item; with only odd
            // ids left, its count stays as it is.
            if (!expectEvens.updates.isEmpty())
                ++expectEvens.refreshes;
            // The old objects must end within this step, or their redraws would be counted in a
            // later one. With 5 old rows, the positions gain 1 + 5 redraws in total; the evens
            // gain the same, or just 5 if no even id is left.
            flushDeferredDeletes();
            // Each old object was connected, and its destruction redraws both maps.
            expectPositions.refreshes += rows;
            expectEvens.refreshes += rows;
        } else {
            const int row = int(random.bounded(rows));
            Pxl::AbstractPersistentObject *object = model.objectAt(row);
            if (random.bounded(2) == 0) {
                // The six possible draws are -0.5, -0.25, 0, 0.25, 0.5 and 0.75. The first three
                // are clamped to the same value, so repeats that announce nothing come up often.
                what = QStringLiteral("pos_x");
                // Values below 0.01 are clamped; a repeated value announces nothing.
                object->setValue(QStringLiteral("pos_x"), double(random.bounded(6)) / 4.0 - 0.5);
            } else {
                what = QStringLiteral("name");
                object->setValue(QStringLiteral("name"), QStringLiteral("n%1").arg(random.bounded(3)));
            }
            // The reference follows the recorded signals instead of the value that was set, so it
            // need not model clamping or repeats: no signal means no expected update.
            for (const auto &change : qAsConst(announced)) {
                if (expectPositions.updates.contains(change.first) && change.second == QLatin1String("pos_x")) {
                    ++expectPositions.updates[change.first];
                    ++expectPositions.refreshes;
                }
                if (expectEvens.updates.contains(change.first))
                    ++expectEvens.updates[change.first];
            }
        }
        // Insertions and resets bring new objects, which must be listened to before a later step
        // changes them.
        listenToAll();

        const QString context = QStringLiteral("step %1 (%2)").arg(step).arg(what);
        QVERIFY2(positions->updatesById() == expectPositions.updates, qPrintable(context));
        QVERIFY2(evens->updatesById() == expectEvens.updates, qPrintable(context));
        QVERIFY2(positions->refreshes == expectPositions.refreshes,
                 qPrintable(context + QStringLiteral(": %1 refreshes, expected %2")
                                          .arg(positions->refreshes)
                                          .arg(expectPositions.refreshes)));
        QVERIFY2(evens->refreshes == expectEvens.refreshes,
                 qPrintable(context + QStringLiteral(": %1 refreshes, expected %2")
                                          .arg(evens->refreshes)
                                          .arg(expectEvens.refreshes)));
        // The maps own their items: exactly the held items live.
        QVERIFY2(positions->living == QSet<int>(expectPositions.updates.keyBegin(), expectPositions.updates.keyEnd()),
                 qPrintable(context));
        QVERIFY2(evens->living == QSet<int>(expectEvens.updates.keyBegin(), expectEvens.updates.keyEnd()),
                 qPrintable(context));
        // The items are those of the model's current objects.
        for (auto it = positions->items().constBegin(); it != positions->items().constEnd(); ++it)
            QVERIFY2(model.rowOfId(it.value()->id) >= 0 && model.objectAt(model.rowOfId(it.value()->id)) == it.key(),
                     qPrintable(context));
    }
}

// Uses a plain item model whose rows merely refer to objects of another model, so rows can be made
// that a model of persistent objects would not have.
void TestSynchronizer::rowsWithoutObjectsOrOfOtherKinds()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2}));
    SyncItemsModel items(rig.manager.get());
    items.resetFromDb();
    // A guarded pointer, because the test later has to see that this object has really ended.
    QPointer<Pxl::AbstractPersistentObject> odd = items.objectAt(0);
    Pxl::AbstractPersistentObject *even = items.objectAt(1);

    QStandardItemModel rows;
    auto addRow = [&rows](Pxl::AbstractPersistentObject *object) {
        auto *row = new QStandardItem(QStringLiteral("row"));
        // The object is set before the row is appended, so it can already be read when
        // rowsInserted is emitted. A null object leaves the role unset.
        if (object)
            row->setData(QVariant::fromValue(object), Qt::UserRole + 1);
        rows.appendRow(row);
    };
    QObject view;
    Pxl::Synchronizer synchronizer(&rows, &view);
    auto evens = std::make_shared<SyncTrackMap<SyncEvenItem>>(false, QString());
    synchronizer.addMap(evens);
    // There are no rows yet: a map that is not structural is redrawn on attachment even when it
    // stays empty.
    QCOMPARE(evens->refreshes, 1);

    // A row without an object and a row of another kind change nothing.
    addRow(nullptr);
    addRow(odd);
    QCOMPARE(evens->refreshes, 1);
    QVERIFY(evens->items().isEmpty());
    odd->setValue(QStringLiteral("pos_x"), 3.5);
    QCOMPARE(evens->refreshes, 1);
    // The object of another kind was never connected: its end redraws nothing.
    odd->removeFromDb();
    flushDeferredDeletes();
    // Without this check, the unchanged count below could simply mean that the object was still
    // alive.
    QVERIFY(odd.isNull());
    QCOMPARE(evens->refreshes, 1);

    addRow(even);
    QCOMPARE(evens->refreshes, 2);
    QCOMPARE(evens->updatesById(), (QMap<int, int>{{2, 1}}));
}

// An item is tied to the life of its object, not to the row that brought it in.
void TestSynchronizer::removedRowKeepsItsItem()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({2, 4}));
    SyncItemsModel items(rig.manager.get());
    items.resetFromDb();

    QStandardItemModel rows;
    for (int row = 0; row < 2; ++row) {
        auto *item = new QStandardItem(QStringLiteral("row"));
        item->setData(QVariant::fromValue(items.objectAt(row)), Qt::UserRole + 1);
        rows.appendRow(item);
    }
    QObject view;
    Pxl::Synchronizer synchronizer(&rows, &view);
    auto evens = std::make_shared<SyncTrackMap<SyncEvenItem>>(false, QString());
    synchronizer.addMap(evens);
    QCOMPARE(evens->items().size(), 2);

    // This deletes the row's QStandardItem, which holds just a pointer; the object itself stays in
    // the other model.
    rows.removeRow(0);
    QCOMPARE(evens->items().size(), 2);
    QCOMPARE(evens->refreshes, 1);
    // Its changes still reach the item.
    items.objectAt(0)->setValue(QStringLiteral("name"), QStringLiteral("still shown"));
    // Looked up by id 2, not by row: one update when the map was filled and one for the new name.
    QCOMPARE(evens->updatesById().value(2), 2);
}

void TestSynchronizer::resetToEmptyModel()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2}));
    SyncItemsModel model(rig.manager.get());
    model.resetFromDb();
    QObject view;
    Pxl::Synchronizer synchronizer(&model, &view);
    auto all = std::make_shared<SyncTrackMap<Item>>(false, QString());
    auto evens = std::make_shared<SyncTrackMap<SyncEvenItem>>(true, QString());
    synchronizer.addMap(all);
    synchronizer.addMap(evens);
    QCOMPARE(all->refreshes, 1);
    QCOMPARE(evens->refreshes, 1);

    // The rows are deleted behind the model's back, so it learns of this only through the reset.
    QVERIFY(rig.exec(QStringLiteral("DELETE FROM item;")));
    model.resetFromDb();
    QVERIFY(all->items().isEmpty());
    QVERIFY(evens->items().isEmpty());
    QVERIFY(all->living.isEmpty());
    // One redraw on attachment and one for the reset. Deferred deletions are not delivered in this
    // test, so redraws from the end of the old objects are not part of the count.
    QCOMPARE(all->refreshes, 2);
    // Nothing was added: the structural map is not redrawn.
    QCOMPARE(evens->refreshes, 1);
}

void TestSynchronizer::updateAllRedoesEveryItem()
{
    PersistentRig::Rig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.addItems({1, 2, 3}));
    SyncItemsModel model(rig.manager.get());
    model.resetFromDb();
    QObject view;
    Pxl::Synchronizer synchronizer(&model, &view);
    auto all = std::make_shared<SyncTrackMap<Item>>(false, QString());
    auto evens = std::make_shared<SyncTrackMap<SyncEvenItem>>(true, QString());
    synchronizer.addMap(all);
    synchronizer.addMap(evens);
    all->updateAll();
    evens->updateAll();
    // One update from filling the map and one from updateAll() make 2 for each item.
    QCOMPARE(all->updatesById(), (QMap<int, int>{{1, 2}, {2, 2}, {3, 2}}));
    QCOMPARE(evens->updatesById(), (QMap<int, int>{{2, 2}}));
    QCOMPARE(all->refreshes, 2);
    // updateAll() redoes the items of a structural map too, but its refresh count stays at the 1
    // from attachment, while the other map goes to 2.
    QCOMPARE(evens->refreshes, 1);
}

HALCYRA_TEST_MAIN(TestSynchronizer)
#include "tst_synchronizer.moc"
