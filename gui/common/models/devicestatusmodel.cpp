/*
 * Extends the device list with a status column that has no counterpart in the source model. Cells
 * of the source columns are mapped by row and column and read through the base class, while data()
 * computes the status cell from the device object's warnings. Because of the extra column,
 * index(), sibling() and flags() cannot rely on the source and are answered here.
 */
#include "common/models/devicestatusmodel.h"

#include <algorithm>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"

namespace Pxl {

QIcon statusIcon(int severity)
{
    // Built once, on first use, and kept for the rest of the run.
    static const QIcon check = GlobalStyleParams::instance()->icon(QStringLiteral("check32"), true);
    static const QIcon warning = GlobalStyleParams::instance()->icon(QStringLiteral("warning32"), true);
    static const QIcon block = GlobalStyleParams::instance()->icon(QStringLiteral("block32"), true);
    switch (severity) {
    case 0:
        return check;
    case 1:
        return warning;
    case 2:
        return block;
    default:
        return QIcon();
    }
}

DeviceStatusModel::DeviceStatusModel(DevicesModel *source, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_devices(source)
{
    setSourceModel(source);
}

int DeviceStatusModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : StatusColumn + 1;
}

// Created directly, as going through the source would give an invalid index for the status column.
// The index carries no internal pointer, so mapToSource() works from row and column alone.
QModelIndex DeviceStatusModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex DeviceStatusModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QModelIndex DeviceStatusModel::sibling(int row, int column, const QModelIndex &index) const
{
    return index.isValid() ? this->index(row, column) : QModelIndex();
}

// The status cell is enabled but neither selectable nor editable.
Qt::ItemFlags DeviceStatusModel::flags(const QModelIndex &index) const
{
    if (index.isValid() && index.column() == StatusColumn)
        return Qt::ItemIsEnabled;
    return QIdentityProxyModel::flags(index);
}

QModelIndex DeviceStatusModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.column() >= sourceModel()->columnCount())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column());
}

QVariant DeviceStatusModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (index.column() != StatusColumn)
        return QIdentityProxyModel::data(index, role);
    if (role == Qt::DecorationRole) {
        const DeviceObject *object = m_devices ? m_devices->deviceObjectAt(index.row()) : nullptr;
        if (!object)
            return QVariant();
        const QList<DeviceObject::Warning> warnings = object->warnings();
        if (warnings.isEmpty())
            return QVariant();
        // The highest severity wins: warnings of 1, 2 and 0 show the icon for 2. If the worst is
        // 0, the cell stays empty.
        int worst = warnings.first().first;
        for (const DeviceObject::Warning &w : warnings)
            worst = std::max(worst, w.first);
        if (worst == 0)
            return QVariant();
        return statusIcon(worst);
    }
    if (role < Qt::UserRole)
        return QVariant();
    // Custom roles are answered by column 0 of the same row, so a caller can query them from the
    // status cell too.
    return this->index(index.row(), 0).data(role);
}

} // namespace Pxl
