/*
 * Gives cached access to the columns of a database table that holds a single row. Reads go through
 * the cache and query the database on a miss. Writes skip unchanged values, drop the affected
 * cache entries and emit somethingChanged once the database has accepted them, so the next read
 * fetches the stored value.
 */
#include "pxa/db/sqlsingeltontable.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "pxa/core/exception.h"
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDbTable, "pxa.db")

namespace Pxa {

SqlSingeltonTable::SqlSingeltonTable(const QSqlDatabase &database, const QString &tableName, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_tableName(tableName)
{
}

SqlSingeltonTable::~SqlSingeltonTable() = default;

QVariant SqlSingeltonTable::value(const QString &column) const
{
    // Searching by iterator lets a cached null count as a hit, which a plain lookup could not tell
    // from a missing entry.
    const auto cached = m_cache.constFind(column);
    if (cached != m_cache.constEnd())
        return *cached;
    QSqlQuery query(m_database);
    QVariant result;
    if (query.exec(QStringLiteral("SELECT %1 FROM %2;").arg(column, m_tableName)) && query.next())
        result = query.value(0);
    else
        qCCritical(lcDbTable).noquote() << "Failed to execute query:" << query.lastQuery();
    // A failed query is cached too, as an invalid QVariant, so the column is not queried again
    // until its entry is replaced or dropped.
    m_cache.insert(column, result);
    return result;
}

bool SqlSingeltonTable::setValue(const QString &column, const QVariant &newValue)
{
    // This comparison may itself run a SELECT and fill the cache, which is why the entry is
    // removed before the update.
    if (value(column) == newValue)
        return true;
    m_cache.remove(column);
    QSqlQuery query(m_database);
    // Without a WHERE clause the update covers the whole table, which relies on there being one
    // row. Names cannot be bound as parameters, so only the value is.
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = ?").arg(m_tableName, column));
    query.addBindValue(newValue);
    if (!query.exec()) {
        qCWarning(lcDbTable).noquote() << "Failed to write" << column << "of" << m_tableName << ":"
                                       << query.lastError().text();
        return false;
    }
    emit somethingChanged(column);
    return true;
}

bool SqlSingeltonTable::setValues(const QMap<QString, QVariant> &values)
{
    // Both maps iterate in key order, so the placeholders and the values bound later line up: b =
    // 2 and a = 1 give "a = ?, b = ?" with 1, then 2.
    QMap<QString, QVariant> changed;
    QStringList assignments;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (value(it.key()) == it.value())
            continue;
        changed.insert(it.key(), it.value());
        assignments << QStringLiteral("%1 = ?").arg(it.key());
    }
    if (assignments.isEmpty())
        return true;
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("UPDATE %1 SET %2;").arg(m_tableName, assignments.join(QStringLiteral(", "))));
    for (const QVariant &v : qAsConst(changed))
        query.addBindValue(v);
    const bool ok = query.exec();
    // Entries are dropped even after a failure, so the next read shows what the database really
    // holds.
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
        m_cache.remove(it.key());
    if (!ok) {
        qCWarning(lcDbTable).noquote() << "Failed to write" << changed.keys().join(QStringLiteral(", ")) << "of"
                                       << m_tableName << ":" << query.lastError().text();
        return false;
    }
    // Signals wait until every changed entry is gone, so a slot that reads another changed column
    // gets its new value too.
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
        emit somethingChanged(it.key());
    return true;
}

void SqlSingeltonTable::loadColumns(const QStringList &columns)
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2;").arg(columns.join(QStringLiteral(", ")), m_tableName)))
        throw DbSelectFailed(query.lastQuery() + QStringLiteral(" -> ") + query.lastError().text());
    // An empty table is an error here, whereas value() only logs it.
    if (!query.next())
        throw DbSelectFailed(QStringLiteral("Singleton %1 contains no entry").arg(m_tableName));
    // Result positions follow the order of the names in the SELECT, so index i fits both.
    for (int i = 0; i < columns.size(); ++i)
        m_cache.insert(columns.at(i), query.value(i));
}

void SqlSingeltonTable::keepValue(const QString &column, const QVariant &value)
{
    // Only the cache changes: nothing is written to the database and no signal is emitted.
    m_cache.insert(column, value);
}

void SqlSingeltonTable::clearCache()
{
    m_cache.clear();
}

} // namespace Pxa
