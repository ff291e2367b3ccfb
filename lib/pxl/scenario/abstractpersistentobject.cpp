/*
 * Caches the database rows of one scenario object and moves values between those caches, the
 * listeners and the write-back queue. Reads fill the caches on demand through load() and
 * m2mQuery(), which derived classes supply. A change through setValue() is checked, adjusted, put
 * in the cache, scheduled and then announced, so listeners already read the new value while the
 * database still holds the old one until save() runs. The queue entry marks the cache as ahead of
 * the database, so the transaction code clears it only after a commit and sets it again after a
 * rollback.
 */
#include "pxl/scenario/abstractpersistentobject.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/pendingwrites.h"
#include "pxl/scenario/placementlimits.h"
#include "pxl/scenario/scenariodbmanager.h"

#include <QSqlError>
#include <QSqlField>

#include <cmath>

namespace Pxl {

namespace {

// Calculated keys are cut at this length, so "calc.width" reaches calcValue() and applyCalcValue()
// as "width".
const QString persistentCalcPrefix = QStringLiteral("calc.");

// QVariant compares id lists by their data pointer; compare their contents.
bool persistentSameValue(const QVariant &a, const QVariant &b)
{
    // When just one side is an id list the values count as different, so an unset value and an
    // empty list are not the same.
    const int idList = qMetaTypeId<QVector<int>>();
    if (a.userType() == idList || b.userType() == idList)
        return a.userType() == b.userType() && a.value<QVector<int>>() == b.value<QVector<int>>();
    return a == b;
}

} // namespace

// The row from the model may hold only some columns. It is not marked as loaded, so the first
// request for a missing column still reads the full row once. Without a model there is no queue,
// and schedule() then does nothing.
AbstractPersistentObject::AbstractPersistentObject(AbstractPersistentObjectsModel *model, const QSqlRecord &ownRow)
    : QObject(model)
    , m_model(model)
{
    if (ScenarioDbManager *manager = model ? model->owner() : nullptr)
        m_queue = manager->pendingWrites();
    m_own.record = ownRow;
}

// Takes the object off the queue so that no write-back is left waiting for a deleted object. The
// guarded pointer covers the case that the queue went first.
AbstractPersistentObject::~AbstractPersistentObject()
{
    if (m_queue)
        m_queue->forget(this);
}

ScenarioDbManager *AbstractPersistentObject::scenarioDbManager() const
{
    return m_model ? m_model->owner() : nullptr;
}

// Without a model this is an invalid connection, on which transaction() returns false, so
// saveInTransaction() and removeFromDb() stop at their first step.
QSqlDatabase AbstractPersistentObject::database() const
{
    return m_model ? m_model->database() : QSqlDatabase();
}

bool AbstractPersistentObject::isAlive(const AbstractPersistentObject *object)
{
    return object && !object->m_removed;
}

// A table key seen for the first time gets an empty entry that is not marked as loaded. Nothing is
// read here; the caller decides whether load() is needed.
AbstractPersistentObject::RowEntry &AbstractPersistentObject::entryOf(const QString &table)
{
    if (table.isEmpty())
        return m_own;
    auto it = m_rows.find(table);
    if (it == m_rows.end())
        it = m_rows.insert(table, RowEntry());
    return it.value();
}

// Runs the relation's query once and keeps the rows, even when there are none, so an empty
// relation is not queried again. The reference points into the cache, so edits made through it
// change what later reads return.
QVector<QSqlRecord> &AbstractPersistentObject::cachedRelation(const QString &relation)
{
    auto it = m_relations.find(relation);
    if (it != m_relations.end())
        return it.value();
    QVector<QSqlRecord> rows;
    QSqlQuery query = m2mQuery(relation);
    while (query.next())
        rows.append(query.record());
    return m_relations.insert(relation, rows).value();
}

// The shape of the key picks the source: "name" is a column of the own row, "calc.x" goes to
// calcValue("x"), "m2m.x" gives the ids of relation x, and "dsp.unique_id" is column unique_id in
// the row for table key "dsp".
QVariant AbstractPersistentObject::value(const QString &key)
{
    if (!key.contains(QLatin1Char('.'))) {
        // A column of the own row (the common case, without splitting).
        if (!m_own.record.contains(key) && !m_own.loaded) {
            m_own.record = load(QString());
            // Set only after load() has returned, so a load that throws is tried again on the next
            // read. Once set, a column that is still missing gives an invalid value without
            // another query.
            m_own.loaded = true;
        }
        return m_own.record.value(key);
    }
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.first() == QLatin1String("calc"))
        return calcValue(key.mid(persistentCalcPrefix.size()));
    if (parts.first() == QLatin1String("m2m")) {
        // The id is taken from column 0 of each row, which must match m2mColumns(), whose first
        // name is the id column.
        const QVector<QSqlRecord> &rows = cachedRelation(parts.value(1));
        QVector<int> ids;
        ids.reserve(rows.size());
        for (const QSqlRecord &row : rows)
            ids.append(row.value(0).toInt());
        return QVariant::fromValue(ids);
    }
    const bool qualified = parts.size() >= 2;
    const QString table = qualified ? parts[0] : QString();
    const QString column = qualified ? parts[1] : key;
    RowEntry &entry = entryOf(table);
    if (!entry.record.contains(column) && !entry.loaded) {
        entry.record = load(table);
        entry.loaded = true;
    }
    return entry.record.value(column);
}

QVariant AbstractPersistentObject::valueAt(int column)
{
    RowEntry &entry = entryOf(QString());
    // A column past the end of the cached row means that the model supplied a shorter row, so the
    // full one is read once.
    if (column >= entry.record.count() && !entry.loaded) {
        entry.record = load(QString());
        entry.loaded = true;
    }
    return entry.record.value(column);
}

// Returns 0 while the row is empty or its key is null. That 0 is not kept in m_id, so an object
// whose row gets its key later still finds it.
int AbstractPersistentObject::id()
{
    if (m_id >= 0)
        return m_id;
    RowEntry &entry = entryOf(QString());
    if (entry.record.isEmpty() && !entry.loaded) {
        entry.record = load(QString());
        entry.loaded = true;
    }
    // The id column is the row's key: it never changes once known.
    if (!entry.record.isEmpty() && !entry.record.isNull(0))
        m_id = entry.record.value(0).toInt();
    return entry.record.value(0).toInt();
}

QString AbstractPersistentObject::name()
{
    return valueAt(1).toString();
}

// Gives direct access to the cached row. Changes made through the reference are neither scheduled
// nor announced, so a caller that edits the row must see to both.
QSqlRecord &AbstractPersistentObject::record(const QString &table)
{
    // The own row always has its entry (the model's row).
    if (table.isEmpty())
        return m_own.record;
    auto it = m_rows.find(table);
    if (it == m_rows.end())
        it = m_rows.insert(table, RowEntry{load(table), true});
    return it.value().record;
}

QVector<QSqlRecord> &AbstractPersistentObject::m2mRecords(const QString &relation)
{
    return cachedRelation(relation);
}

QVector<int> AbstractPersistentObject::m2mIds(const QString &relation)
{
    return value(QStringLiteral("m2m.") + relation).value<QVector<int>>();
}

// The test for finite numbers comes first and covers calculated keys too. The null test applies
// only to stored columns, because "calc." and "m2m." keys do not name a single column.
QString AbstractPersistentObject::refusalOf(const QString &key, const QVariant &value)
{
    const int type = value.userType();
    if ((type == QMetaType::Double || type == QMetaType::Float) && !std::isfinite(value.toDouble()))
        return tr("%1 is not a number").arg(value.toDouble());
    if (!value.isNull() || key.startsWith(persistentCalcPrefix) || key.startsWith(QLatin1String("m2m.")))
        return QString();
    ScenarioDbManager *manager = scenarioDbManager();
    if (!manager || !m_model)
        return QString();
    // A key without a dot belongs to the model's table. With "dsp.unique_id" the dot is at 3, so
    // the table is "dsp" and the column is "unique_id".
    const int dot = key.indexOf(QLatin1Char('.'));
    const QString table = dot < 0 ? m_model->tableName() : key.left(dot);
    const QString column = dot < 0 ? key : key.mid(dot + 1).section(QLatin1Char('.'), 0, 0);
    return manager->columnRefusesNull(table, column) ? tr("the column needs a value") : QString();
}

// The order is fixed: refusal, beforeValueSet(), the change itself, the signals, afterValueSet().
// Calculated keys go through applyCalcValue() and skip adjustValue().
QVariant AbstractPersistentObject::setValue(const QString &key, const QVariant &value)
{
    // A value the database would refuse (or store as NULL in a column that
    // needs one) would hold back every later write-back of the object.
    const QString refusal = refusalOf(key, value);
    if (!refusal.isEmpty()) {
        const QString text = tr("The value of \"%1\" of \"%2\" was refused: %3").arg(key, name(), refusal);
        qCWarning(lcScenario).noquote() << text;
        if (ScenarioDbManager *manager = scenarioDbManager())
            manager->reportRefusedValue(text);
        // Answers the value that stays in force, so a caller such as an input field can show it
        // again.
        return this->value(key);
    }
    beforeValueSet(key, value);
    ChangeResult result;
    if (key.startsWith(persistentCalcPrefix)) {
        result = applyCalcValue(key.mid(persistentCalcPrefix.size()), value);
    } else {
        // adjustValue() edits its argument in place, so it gets a copy. The adjusted value is what
        // is stored, passed to afterValueSet() and returned.
        QVariant adjusted = value;
        adjustValue(key, adjusted);
        result = ChangeResult(setStoredValue(key, adjusted), adjusted);
    }
    // An unchanged value gives an empty set and so no signals, but afterValueSet() is still
    // called.
    for (const QString &changed : qAsConst(result.first))
        emit somethingChanged(changed);
    afterValueSet(key, result.second);
    return result.second;
}

// An equal value returns an empty set and does not schedule, so setting the same value again
// causes no write. Otherwise the set holds the key and its dependent keys, each once.
QSet<QString> AbstractPersistentObject::setStoredValue(const QString &key, const QVariant &value)
{
    // Reading the old value also loads a row that lacks the column, or the relation's rows, before
    // storeValue() changes them.
    if (persistentSameValue(this->value(key), value))
        return {};
    storeValue(key, value);
    schedule();
    QSet<QString> changed;
    for (const QString &dependent : dependentKeys(key))
        changed.insert(dependent);
    changed.insert(key);
    return changed;
}

void AbstractPersistentObject::storeValue(const QString &key, const QVariant &value)
{
    if (!key.contains(QLatin1Char('.'))) {
        // A column that the row lacks is appended, which makes it the last field; hence count() -
        // 1 as its index.
        const int index = m_own.record.indexOf(key);
        if (index < 0)
            m_own.record.append(QSqlField(key, value.type()));
        m_own.record.setValue(index < 0 ? m_own.record.count() - 1 : index, value);
        return;
    }
    const QStringList parts = key.split(QLatin1Char('.'));
    // Setting a whole relation replaces its rows. The ids 3 and 7 become two rows with only the id
    // column, and other columns of the former rows are dropped from the cache. A value that cannot
    // be turned into an id list empties the relation.
    if (parts.first() == QLatin1String("m2m") && parts.size() == 2) {
        const QString relation = parts[1];
        const QStringList columns = m2mColumns(relation);
        const QString idColumn = columns.value(0);
        QVector<QSqlRecord> rows;
        const QVector<int> ids = value.canConvert<QVector<int>>() ? value.value<QVector<int>>() : QVector<int>();
        rows.reserve(ids.size());
        for (int id : ids) {
            QSqlRecord row;
            row.append(QSqlField(idColumn, QVariant::Int));
            row.setValue(0, id);
            rows.append(row);
        }
        m_relations.insert(relation, rows);
        return;
    }
    // The longer form addresses one cell: "m2m.x.2.gain" is column gain in the third cached row of
    // relation x.
    if (parts.first() == QLatin1String("m2m")) {
        auto it = m_relations.find(parts.value(1));
        const int index = parts.value(2).toInt();
        // Callers set keys only of rows they read; others are refused here.
        if (it == m_relations.end() || index < 0 || index >= it.value().size()) {
            qCWarning(lcScenario).noquote() << "No cached related row for" << key;
            return;
        }
        QSqlRecord &row = it.value()[index];
        const QString column = parts.value(3);
        if (!row.contains(column))
            row.append(QSqlField(column, value.type()));
        row.setValue(column, value);
        return;
    }
    const bool qualified = parts.size() >= 2;
    RowEntry &entry = entryOf(qualified ? parts[0] : QString());
    const QString column = qualified ? parts[1] : key;
    if (!entry.record.contains(column))
        entry.record.append(QSqlField(column, value.type()));
    entry.record.setValue(column, value);
}

// The stored rows are read first if they are not cached yet, so the new row goes after them
// instead of standing alone.
void AbstractPersistentObject::appendM2mRecord(const QString &relation, const QSqlRecord &row)
{
    cachedRelation(relation).append(row);
    schedule();
    emit somethingChanged(QStringLiteral("m2m.") + relation);
}

// Later rows move down by one, so a key that holds a row index, such as "m2m.x.2.gain", then
// points to the row that followed. Indexes must be read anew after a removal.
void AbstractPersistentObject::removeM2mRecordAt(const QString &relation, int index)
{
    QVector<QSqlRecord> &rows = cachedRelation(relation);
    if (index >= 0 && index < rows.size())
        rows.remove(index);
    schedule();
    emit somethingChanged(QStringLiteral("m2m.") + relation);
}

// Drops the cached rows, unsaved edits included, without a signal. The next read runs m2mQuery()
// again.
void AbstractPersistentObject::forgetM2mRecords(const QString &relation)
{
    m_relations.remove(relation);
}

void AbstractPersistentObject::updateFromRecord(const QSqlRecord &row)
{
    QSqlRecord &own = m_own.record;
    const int columns = row.count();
    // Starts at 1 because column 0 is the id, which id() may have cached already.
    for (int column = 1; column < columns; ++column) {
        // QSqlRecord hands out copies of its fields: one copy per side.
        const QSqlField fresh = row.field(column);
        int index = -1;
        // Tries the same position first, which fits when both rows have the same layout. If the
        // names differ there, the column is looked up by name below, and appended if the cached
        // row lacks it.
        if (column < own.count()) {
            const QSqlField cached = own.field(column);
            if (cached.name() == fresh.name()) {
                if (cached.value() == fresh.value())
                    continue;
                index = column;
            }
        }
        if (index < 0) {
            index = own.indexOf(fresh.name());
            if (index >= 0 && own.value(index) == fresh.value())
                continue;
        }
        if (index < 0) {
            own.append(fresh);
        } else {
            own.setValue(index, fresh.value());
        }
        const QString name = fresh.name();
        // Sent while the loop still runs, so a listener that reads a later column can still get
        // its old value.
        emit somethingChanged(name);
        for (const QString &dependent : dependentKeys(name))
            emit somethingChanged(dependent);
        afterValueSet(name, fresh.value());
    }
}

void AbstractPersistentObject::restoreStoredValues()
{
    // Comes first so that the values being given up can no longer be written by the queue.
    if (m_queue)
        m_queue->forget(this);
    QSet<QString> changed;
    // The rows of the other table keys that were read, as they are stored.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        RowEntry &entry = it.value();
        // An entry that was created but never read or filled has shown nothing to anyone, so there
        // is nothing to compare.
        if (!entry.loaded && entry.record.isEmpty())
            continue;
        const QSqlRecord stored = load(it.key());
        for (int i = 0; i < entry.record.count(); ++i) {
            // Compared by column name, since the cached row may have fewer columns or another
            // order than the stored one.
            const QString column = entry.record.fieldName(i);
            if (!persistentSameValue(entry.record.value(i), stored.value(column)))
                changed.insert(it.key() + QLatin1Char('.') + column);
        }
        entry = RowEntry{stored, true};
    }
    // The relations that were read, as they are stored.
    for (auto it = m_relations.begin(); it != m_relations.end(); ++it) {
        QVector<QSqlRecord> stored;
        QSqlQuery query = m2mQuery(it.key());
        while (query.next())
            stored.append(query.record());
        const QVector<QSqlRecord> &cached = it.value();
        // Row order and column count matter too. Rows that storeValue() built from ids hold one
        // column, so they differ from stored rows with more columns even when the ids agree.
        bool same = cached.size() == stored.size();
        for (int row = 0; same && row < cached.size(); ++row) {
            same = cached.at(row).count() == stored.at(row).count();
            for (int i = 0; same && i < cached.at(row).count(); ++i)
                same = persistentSameValue(cached.at(row).value(i), stored.at(row).value(i));
        }
        if (!same)
            changed.insert(QStringLiteral("m2m.") + it.key());
        it.value() = stored;
    }
    // Dependent keys go into a second set because the first is being iterated. A key that several
    // changes touch is announced once.
    QSet<QString> announced = changed;
    for (const QString &key : qAsConst(changed)) {
        for (const QString &dependent : dependentKeys(key))
            announced.insert(dependent);
    }
    // Signals wait until the table rows and relations are all replaced, so listeners do not see a
    // mix of old and stored values among them.
    for (const QString &key : qAsConst(announced))
        emit somethingChanged(key);
    // The own row last; it announces its own columns.
    updateFromRecord(load(QString()));
}

void AbstractPersistentObject::keepPlacementWithinLimits(QSqlRecord &row, const QStringList &coordinates,
                                                         const QStringList &angles, const QString &keyPrefix)
{
    bool repaired = false;
    // Both lists share one loop; the address of the list tells below whether a column is an angle
    // or a coordinate.
    for (const QStringList *columns : {&coordinates, &angles}) {
        for (const QString &column : *columns) {
            const int index = row.indexOf(column);
            if (index < 0)
                continue;
            const PlacementLimits::Kept kept =
                PlacementLimits::kept(row.value(index), columns == &angles, keyPrefix + column, name());
            // An empty repair text means that the value was within the limits and stays as it is.
            if (kept.repair.isEmpty())
                continue;
            qCWarning(lcScenario).noquote() << kept.repair;
            m_placementRepairs << kept.repair;
            row.setValue(index, kept.value);
            repaired = true;
        }
    }
    // Scheduled once for all repaired columns; a row that needed no repair causes no write.
    if (repaired)
        schedule();
}

// Corrects the value in place. Unlike the form for a whole row it does not schedule, which
// setStoredValue() does when the value is then stored as a change.
void AbstractPersistentObject::keepPlacementWithinLimits(const QString &key, QVariant &value, bool angle)
{
    const PlacementLimits::Kept kept = PlacementLimits::kept(value, angle, key, name());
    if (kept.repair.isEmpty())
        return;
    qCWarning(lcScenario).noquote() << kept.repair;
    m_placementRepairs << kept.repair;
    value = kept.value;
}

void AbstractPersistentObject::schedule()
{
    if (m_queue)
        m_queue->schedule(this);
}

bool AbstractPersistentObject::hasPendingValues() const
{
    return m_queue && m_queue->isScheduled(this);
}

void AbstractPersistentObject::flushPending()
{
    // Must come before the check: edits held outside the keys enter through setValue(), which may
    // be what puts the object on the queue.
    commitPendingEdits();
    if (hasPendingValues())
        save();
}

void AbstractPersistentObject::flushChanges()
{
    // A removed object has no rows left to write.
    if (m_removed)
        return;
    if (m_queue)
        m_queue->due(this);
}

void AbstractPersistentObject::markDisposed()
{
    // Set before leaving the queue, so that isAlive() is false for whoever still holds the object.
    m_removed = true;
    if (m_queue)
        m_queue->forget(this);
}

// Pending values are written before the operation, so its statements work on current rows. False
// means that the transaction did not start, or that it failed and was rolled back.
bool AbstractPersistentObject::saveInTransaction(const std::function<void()> &operation)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        qCCritical(lcScenario).noquote() << "Failed carrying out sql on" << metaObject()->className() << ":" << id()
                                   << db.lastError().text();
        return false;
    }
    // Remembers whether save() was started, because only then must the queue entry be renewed
    // after a rollback or cleared after a commit.
    bool wrote = false;
    try {
        commitPendingEdits();
        if (hasPendingValues()) {
            wrote = true;
            save();
        }
        operation();
    } catch (const Pxa::DbTransactionFailed &e) {
        qCCritical(lcScenario).noquote() << e.message();
        db.rollback();
        // The rollback undid the written values while the cache still holds them, so the object is
        // queued for another try.
        if (wrote)
            schedule();
        return false;
    }
    if (!db.commit()) {
        qCCritical(lcScenario) << "Failed carrying out sql on" << metaObject()->className() << ":" << id();
        db.rollback();
        if (wrote)
            schedule();
        return false;
    }
    // Only now are the values known to be in the database, so the queued write is no longer
    // needed.
    if (wrote && m_queue)
        m_queue->forget(this);
    return true;
}

void AbstractPersistentObject::removeFromDb()
{
    // Read once at the start, because afterRemoved() is a hook of derived classes and the model is
    // still needed after it.
    AbstractPersistentObjectsModel *model = m_model;
    qCDebug(lcScenario) << "Removing #" << id() << "from" << (model ? model->tableName() : QString()) << "...";
    ScenarioDbManager *manager = scenarioDbManager();
    // Lives until the method returns, so it also covers the reload of the model.
    const ScenarioDbManager::TransitionGuard guard(manager);
    QSqlDatabase db = database();
    if (!db.transaction()) {
        qCCritical(lcScenario).noquote() << "Failed removing" << id() << "from db!" << db.lastError().text();
        return;
    }
    try {
        remove();
    } catch (const Pxa::DbTransactionFailed &e) {
        qCCritical(lcScenario).noquote() << e.message();
        db.rollback();
        // Nothing was deleted, so the object stays alive and keeps its pending values, and the
        // model is not reloaded.
        return;
    }
    if (db.commit()) {
        // The rows are gone: values still waiting have nowhere to go.
        m_removed = true;
        if (m_queue)
            m_queue->forget(this);
        afterRemoved();
    } else {
        qCCritical(lcScenario) << "Failed removing" << id() << "from db!";
        db.rollback();
    }
    // Runs after a failed commit too, so that the model again matches what the table holds.
    if (model) {
        try {
            model->reload();
        } catch (const Pxa::Exception &e) {
            qCCritical(lcScenario).noquote() << e.message();
        }
    }
}

// By default there are no relations: next() on a query that was not executed returns false, so
// cachedRelation() keeps an empty list.
QSqlQuery AbstractPersistentObject::m2mQuery(const QString &)
{
    return QSqlQuery();
}

QStringList AbstractPersistentObject::m2mColumns(const QString &)
{
    return {};
}

void AbstractPersistentObject::adjustValue(const QString &, QVariant &) {}

void AbstractPersistentObject::beforeValueSet(const QString &, const QVariant &) {}

void AbstractPersistentObject::afterValueSet(const QString &, const QVariant &) {}

// An invalid value stands for a name that the class does not calculate.
QVariant AbstractPersistentObject::calcValue(const QString &)
{
    return QVariant();
}

QSet<QString> AbstractPersistentObject::setCalcValue(const QString &, const QVariant &)
{
    return {};
}

// Compares with the present calculated value first, so setting an equal one changes nothing.
// Otherwise the keys reported by setCalcValue() are joined by the calculated key itself, for
// instance "calc.width". Nothing is scheduled here: setCalcValue() has to store its results
// through setStoredValue() or call schedule().
AbstractPersistentObject::ChangeResult AbstractPersistentObject::applyCalcValue(const QString &name,
                                                                                const QVariant &value)
{
    if (persistentSameValue(calcValue(name), value))
        return ChangeResult(QSet<QString>(), value);
    QSet<QString> changed = setCalcValue(name, value);
    changed.insert(persistentCalcPrefix + name);
    return ChangeResult(changed, value);
}

} // namespace Pxl
