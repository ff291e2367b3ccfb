/*
 * Turns a device's warnings into list rows and keeps them current. setObject swaps the bound
 * object and calls reload, which copies the warnings into m_warnings within a model reset;
 * rowCount and data answer from that copy, never from the device itself.
 */
#include "scenario/device/devicewarninglistmodel.h"

#include "common/models/devicestatusmodel.h"
#include "pxl/scenario/deviceobject.h"

DeviceWarningListModel::DeviceWarningListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

DeviceWarningListModel::~DeviceWarningListModel() = default;

void DeviceWarningListModel::setObject(QObject *object)
{
    // Otherwise an object shown earlier would go on resetting the rows through its
    // somethingChanged signal.
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    m_object = qobject_cast<Pxl::AbstractPersistentObject *>(object);
    reload();
    if (m_object) {
        connect(m_object, &Pxl::AbstractPersistentObject::somethingChanged, this, [this](const QString &key) {
            if (key == QLatin1String("calc.warnings"))
                reload();
        });
    }
}

void DeviceWarningListModel::reload()
{
    beginResetModel();
    m_warnings.clear();
    if (auto *device = qobject_cast<Pxl::DeviceObject *>(m_object.data())) {
        const QList<Pxl::DeviceObject::Warning> warnings = device->warnings();
        m_warnings = QVector<QPair<int, QString>>(warnings.cbegin(), warnings.cend());
    }
    endResetModel();
}

int DeviceWarningListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_warnings.size();
}

QVariant DeviceWarningListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes beyond the current rows, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const QPair<int, QString> &warning = m_warnings.at(index.row());
    if (role == Qt::DisplayRole)
        return warning.second;
    if (role == Qt::DecorationRole)
        return Pxl::statusIcon(warning.first);
    return QVariant();
}
