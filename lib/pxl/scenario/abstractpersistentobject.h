#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace Pxl {

class AbstractPersistentObjectsModel;
class PendingWrites;
class ScenarioDbManager;

// An object of a scenario bound to rows of the scenario database. Its values
// are addressed by keys: a column of its own row ("name"), a table key, a dot
// and a column ("dsp.unique_id"), a computed value ("calc." and a name) or the
// ids of a many-to-many relation ("m2m." and a relation). Every change is
// announced at once; pending values are written 100 ms after the last change
// (the write-back queue of the database manager keeps the delays of all
// objects and writes those due together in one transaction).
// Objects are made, owned and disposed of by the model of their table, which
// is also their parent.
class AbstractPersistentObject : public QObject
{
    Q_OBJECT
public:
    // The keys a change touched and the value that was applied.
    using ChangeResult = QPair<QSet<QString>, QVariant>;
    AbstractPersistentObject(AbstractPersistentObjectsModel *model, const QSqlRecord &ownRow);
    ~AbstractPersistentObject() override;

    virtual bool isVirtual() const { return false; }
    virtual bool isPhysical() const { return !isVirtual(); }
    // An object whose name and existence are fixed (speaker groups, the
    // virtual matrix) keeps its name.
    virtual bool isFixed() const { return false; }
    virtual bool isRemovable() const { return !isFixed(); }
    // Writes state held outside the keyed values into its keys (setValue)
    // before the object is written.
    virtual void commitPendingEdits() {}

    QVariant value(const QString &key);
    QVariant valueAt(int column);
    int id();
    // Column 1 of the own row; kinds whose name stands elsewhere say so.
    virtual QString name();
    QSqlRecord &record(const QString &table);
    QVector<QSqlRecord> &m2mRecords(const QString &relation);
    QVector<int> m2mIds(const QString &relation);

    // The one way to change a value; answers the value applied. A value that
    // is not a finite number, or null for a column that needs a value, is
    // refused before anything is queued: the value stays, and the database
    // manager's valueRefused() says why.
    QVariant setValue(const QString &key, const QVariant &value);
    // Changes a stored key without announcing it; answers the changed keys.
    QSet<QString> setStoredValue(const QString &key, const QVariant &value);
    // Into the caches only: no comparison, no write, no signal.
    void storeValue(const QString &key, const QVariant &value);
    void appendM2mRecord(const QString &relation, const QSqlRecord &row);
    void removeM2mRecordAt(const QString &relation, int index);
    void forgetM2mRecords(const QString &relation);
    // Refreshes the own row from a row the model read anew; announces the
    // columns that changed, writes nothing.
    void updateFromRecord(const QSqlRecord &row);

    // Gives up the values that wait for their write-back and reads the
    // object's rows again, announcing every key whose value changed, so that
    // the object shows what the database holds. Throws what load() throws.
    void restoreStoredValues();

    // Writes the pending values inside the caller's transaction. They stay
    // scheduled until that transaction is known to be committed.
    void flushPending();
    // True while values wait to be written.
    bool hasPendingValues() const;
    // Runs the operation and writes the pending values in one transaction.
    bool saveInTransaction(const std::function<void()> &operation);
    // Deletes the object's rows; the model then reads its table anew.
    void removeFromDb();

    // What was changed of the positions and directions this object was
    // given, from its file or through setValue (PlacementLimits), one text
    // per value, oldest first.
    const QStringList &placementRepairs() const { return m_placementRepairs; }

    static bool isAlive(const AbstractPersistentObject *object);
    bool isRemoved() const { return m_removed; }

    AbstractPersistentObjectsModel *model() const { return m_model; }
    ScenarioDbManager *scenarioDbManager() const;
    QSqlDatabase database() const;

public slots:
    // Writes the object's pending values in a later turn of the event loop,
    // with every other object due by then (their delay has run out).
    void flushChanges();

signals:
    void somethingChanged(const QString &key);

protected:
    // Deletes every row of the object with its own statements; throws
    // Pxa::DbTransactionFailed when a statement fails.
    virtual void remove() = 0;
    // Writes every cached row; throws Pxa::DbTransactionFailed on failure.
    virtual void save() = 0;
    // Reads the row of this object for a table key (empty: the own row).
    virtual QSqlRecord load(const QString &table) = 0;
    // The executed query whose rows are the relation's rows.
    virtual QSqlQuery m2mQuery(const QString &relation);
    virtual QStringList dependentKeys(const QString &key) = 0;
    // The column names of a relation's rows; the first names the id column.
    virtual QStringList m2mColumns(const QString &relation);
    virtual void adjustValue(const QString &key, QVariant &value);
    virtual void beforeValueSet(const QString &key, const QVariant &value);
    virtual void afterValueSet(const QString &key, const QVariant &value);
    virtual void afterRemoved() {}
    virtual QVariant calcValue(const QString &name);
    virtual QSet<QString> setCalcValue(const QString &name, const QVariant &value);
    virtual ChangeResult applyCalcValue(const QString &name, const QVariant &value);
    // Puts the object on the write-back queue, as a changed value does:
    // state kept outside the keyed values is written 100 ms later.
    void schedule();
    // Keeps the named coordinate and direction columns of a row read from the
    // file within PlacementLimits. Each change is logged and noted in
    // placementRepairs(), and the object is put on the write-back queue, so
    // that the scenario holds the values used. `keyPrefix` goes before the
    // column names in the texts ("ls.").
    void keepPlacementWithinLimits(QSqlRecord &row, const QStringList &coordinates, const QStringList &angles,
                                   const QString &keyPrefix = QString());
    // The value for a coordinate (angle false) or direction key kept within
    // PlacementLimits; a change is logged and noted.
    void keepPlacementWithinLimits(const QString &key, QVariant &value, bool angle);

private:
    friend class AbstractPersistentObjectsModel;
    friend class PendingWrites;

    struct RowEntry
    {
        QSqlRecord record;
        bool loaded = false;
    };

    RowEntry &entryOf(const QString &table);
    QVector<QSqlRecord> &cachedRelation(const QString &relation);
    // Marks the object removed and forgets its pending values (disposal).
    void markDisposed();
    // Why the database could not take the value for the key (empty: it can).
    QString refusalOf(const QString &key, const QVariant &value);

    AbstractPersistentObjectsModel *m_model = nullptr;
    QPointer<PendingWrites> m_queue;
    // The own row (table key ""), then the rows of the other table keys.
    RowEntry m_own;
    QMap<QString, RowEntry> m_rows;
    QMap<QString, QVector<QSqlRecord>> m_relations;
    bool m_removed = false;
    int m_id = -1;
    QStringList m_placementRepairs;
};

} // namespace Pxl
