#include "pxl/db/projectsettings.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

#include "pxl/core/logcategories.h"

namespace Pxl {

namespace {
const char *const kTable = "project_settings";
}

ProjectSettings::ProjectSettings(const QSqlDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
    const QSqlRecord record = m_database.record(QString::fromLatin1(kTable));
    for (int i = 0; i < record.count(); ++i)
        m_columns.append(record.fieldName(i));
    m_hasModelColumns = m_columns.contains(QStringLiteral("vendor_id"));
    m_hasHardwareFeatures = m_columns.contains(QStringLiteral("required_hw_features"));
    // Connected first, so that every later receiver of a change reads the new values.
    connect(this, &ProjectSettings::somethingChanged, this, [this] { m_cache.clear(); });
}

ProjectSettings::~ProjectSettings() = default;

QVariant ProjectSettings::value(const QString &column) const
{
    // Column names reach the statement only when the table has such a column.
    if (!m_columns.contains(column))
        return QVariant();
    const auto cached = m_cache.constFind(column);
    if (cached != m_cache.constEnd())
        return *cached;
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2;").arg(column, QString::fromLatin1(kTable))) || !query.next()) {
        qCWarning(lcDb).noquote() << "Failed to execute query:" << query.lastQuery() << query.lastError().text();
        return QVariant();
    }
    const QVariant v = query.value(0);
    m_cache.insert(column, v);
    return v;
}

int ProjectSettings::deviceTypeId() const
{
    return value(QStringLiteral("device_type_id")).toInt();
}

int ProjectSettings::vendorId() const
{
    return value(QStringLiteral("vendor_id")).toInt();
}

unsigned int ProjectSettings::requiredHwFeatures() const
{
    if (!m_hasHardwareFeatures)
        return 0;
    return value(QStringLiteral("required_hw_features")).toUInt();
}

} // namespace Pxl
