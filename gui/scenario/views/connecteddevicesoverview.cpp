/*
 * Presents a connected-devices model through the device-overview interface without copying
 * anything. Each read is passed to the source at the same row and column, and the source's insert,
 * remove, reset and data signals are repeated as this model's own, so attached views follow along.
 * The source is held weakly, and each accessor answers as an empty model when it is null.
 */
#include "scenario/views/connecteddevicesoverview.h"

#include "pxl/mapping/abstractconnecteddevicesmodel.h"

ConnectedDevicesOverview::ConnectedDevicesOverview(Pxl::AbstractConnectedDevicesModel *source, QObject *parent)
    : Pxl::AbstractDeviceOverviewModel(parent)
    , m_source(source)
{
    if (!source)
        return;
    // Each begin call runs on the source's "about to" signal and its end call on the matching
    // "done" signal, so views of this model see both steps around the source's real change. The
    // parent index is dropped: rows are always reported at top level.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this]() { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this]() { endRemoveRows(); });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this]() { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this]() { endResetModel(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                // An index belongs to the model that made it, so the corners are rebuilt here from
                // row and column.
                emit dataChanged(index(topLeft.row(), topLeft.column()), index(bottomRight.row(), bottomRight.column()),
                                 roles);
            });
}

ConnectedDevicesOverview::~ConnectedDevicesOverview() = default;

int ConnectedDevicesOverview::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int ConnectedDevicesOverview::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant ConnectedDevicesOverview::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid())
        return QVariant();
    return m_source->data(m_source->index(index.row(), index.column()), role);
}

Pxa::Device *ConnectedDevicesOverview::deviceAt(int row) const
{
    return m_source ? m_source->deviceAt(row) : nullptr;
}

int ConnectedDevicesOverview::rowOf(const Pxa::Device *device) const
{
    return m_source ? m_source->rowOfDevice(const_cast<Pxa::Device *>(device)) : -1;
}
