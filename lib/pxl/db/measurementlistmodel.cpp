#include "pxl/db/measurementlistmodel.h"

#include <QSqlQuery>
#include <QtDebug>

#include "pxl/core/logcategories.h"

namespace Pxl {

MeasurementListModel::MeasurementListModel(const QString &table, const QSqlDatabase &database, QObject *parent)
    : QSqlQueryModel(parent)
    , m_database(database)
{
    // The table name reaches statements only from this fixed list.
    if (table == QLatin1String("measurements") || table == QLatin1String("extra_measurements"))
        m_table = table;
    else
        qCWarning(lcDb) << "Unknown measurement table" << table;
    refresh();
}

MeasurementListModel::~MeasurementListModel() = default;

void MeasurementListModel::refresh()
{
    if (m_table.isEmpty())
        return;
    setQuery(QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(m_table), m_database);
    while (canFetchMore())
        fetchMore();
}

double MeasurementListModel::columnOfId(const char *column, int id) const
{
    if (m_table.isEmpty())
        return 0.0;
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id=?").arg(QString::fromLatin1(column), m_table));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return 0.0;
    return query.value(0).toDouble();
}

double MeasurementListModel::offsetMs(int id) const
{
    return columnOfId("offset_ms", id);
}

double MeasurementListModel::voltage(int id) const
{
    return columnOfId("measurement_voltage", id);
}

int MeasurementListModel::rowOfId(int id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (data(index(row, 0)).toInt() == id)
            return row;
    }
    return -1;
}

} // namespace Pxl
