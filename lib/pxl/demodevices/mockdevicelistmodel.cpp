/*
 * Keeps a growing list of demo devices and shows them to Qt views as rows of text. addDevice
 * appends at the end and announces the new row, while rowCount, data and deviceAt read the same
 * vector.
 */
#include "pxl/demodevices/mockdevicelistmodel.h"

#include "pxa/devices/mockdevice.h"

namespace Pxl {

MockDeviceListModel::MockDeviceListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

MockDeviceListModel::~MockDeviceListModel() = default;

void MockDeviceListModel::addDevice(std::unique_ptr<Pxa::MockDevice> device)
{
    const int row = int(m_devices.size());
    beginInsertRows(QModelIndex(), row, row);
    m_devices.push_back(std::move(device));
    endInsertRows();
}

Pxa::MockDevice *MockDeviceListModel::deviceAt(int row) const
{
    // A negative row becomes size(), one past the last index, so at() throws for it just as for a
    // row that is too large.
    return m_devices.at(size_t(row < 0 ? m_devices.size() : size_t(row))).get();
}

int MockDeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant MockDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || size_t(index.row()) >= m_devices.size())
        return QVariant();
    return m_devices.at(size_t(index.row()))->displayName();
}

} // namespace Pxl
