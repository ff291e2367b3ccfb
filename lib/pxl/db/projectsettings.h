#pragma once

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QVariant>

namespace Pxl {

// The one-row settings table "project_settings" of a designer project: the
// identity of the designed device and its options. Older project files lack
// some columns; the object learns at construction which ones exist.
class ProjectSettings : public QObject
{
    Q_OBJECT
public:
    explicit ProjectSettings(const QSqlDatabase &database, QObject *parent = nullptr);
    ~ProjectSettings() override;

    // The value of a column of the row, read once and cached until the table
    // signals a change; invalid for a column the table does not have.
    QVariant value(const QString &column) const;

    bool hasModelColumns() const { return m_hasModelColumns; }
    int deviceTypeId() const;
    int vendorId() const;
    // The "required_hw_features" bit set, 0 when the column is missing.
    unsigned int requiredHwFeatures() const;

signals:
    void somethingChanged(const QString &column);

private:
    QSqlDatabase m_database;
    QStringList m_columns;
    mutable QHash<QString, QVariant> m_cache;
    bool m_hasModelColumns = false;
    bool m_hasHardwareFeatures = false;
};

} // namespace Pxl
