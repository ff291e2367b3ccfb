#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

namespace Pxa {

// A table that holds exactly one row (project settings, demo device, scenario
// row). Each column is read once and cached; writes go out as an UPDATE of the
// changed columns and every written column is announced. Statements address
// the row without a WHERE clause. Table and column names come from the
// program, never from a file.
class SqlSingeltonTable : public QObject
{
    Q_OBJECT
public:
    SqlSingeltonTable(const QSqlDatabase &database, const QString &tableName, QObject *parent = nullptr);
    ~SqlSingeltonTable() override;

    QString tableName() const { return m_tableName; }
    QSqlDatabase database() const { return m_database; }

    // The column's value, from the cache or read now. A failed read is logged
    // and cached as an invalid value until clearCache().
    QVariant value(const QString &column) const;
    // Writes one column when the value differs from the current one. False
    // when the UPDATE failed: then nothing is announced and the cache entry is
    // dropped, so the next read shows what the database holds.
    bool setValue(const QString &column, const QVariant &value);
    // Writes the changed columns of the map in one UPDATE (key order). False
    // when the UPDATE failed (nothing announced).
    bool setValues(const QMap<QString, QVariant> &values);
    // Reads the listed columns in one SELECT into the cache; throws
    // DbSelectFailed when the statement fails or the table has no row.
    void loadColumns(const QStringList &columns);
    void clearCache();

signals:
    void somethingChanged(const QString &column);

protected:
    // Holds a value for the column until clearCache() without writing it:
    // what readers see instead of a stored value that had to be repaired.
    void keepValue(const QString &column, const QVariant &value);

private:
    QSqlDatabase m_database;
    QString m_tableName;
    mutable QHash<QString, QVariant> m_cache;
};

} // namespace Pxa
