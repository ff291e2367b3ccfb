/*
 * Keeps two list models of devices for the custom controller creator, both in ascending order of
 * unique id. Devices reported by the device manager pass a firmware filter into the selection
 * model, whose deviceFound signal lets the second model fill in ids it has listed without a
 * device. The ids of the second model come from setDevices. Both hold plain device pointers and
 * delete none.
 */
#include "pxl/cuscon/devicemodels.h"

#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {
namespace Cus {

DeviceSelectionModel::DeviceSelectionModel(DeviceManager *deviceManager, QObject *parent)
    : QAbstractListModel(parent)
    , m_deviceManager(deviceManager)
{
    if (!m_deviceManager)
        return;
    // Connected before the known devices are taken over; a device that arrives both ways is
    // entered once, because onDeviceFound skips those already listed.
    connect(m_deviceManager, &DeviceManager::deviceFound, this, &DeviceSelectionModel::onDeviceFound);
    for (Pxa::Device *device : m_deviceManager->knownDevices())
        onDeviceFound(device);
}

void DeviceSelectionModel::onDeviceFound(Pxa::Device *device)
{
    if (!device || m_devices.contains(device) || !isDaOrType154WithMinFirmware(device->deviceData()))
        return;
    const quint32 id = device->uniqueId();
    // Finds the first device with a larger id: with 10, 20 and 40 listed, a new 30 goes to row 2.
    const auto at = std::upper_bound(m_devices.cbegin(), m_devices.cend(), id,
                                     [](quint32 v, const Pxa::Device *d) { return v < d->uniqueId(); });
    const int row = int(at - m_devices.cbegin());
    beginInsertRows(QModelIndex(), row, row);
    m_devices.insert(row, device);
    endInsertRows();
    // Sent after the insertion has ended, so that a receiver calling deviceByUniqueId finds the
    // device.
    emit deviceFound(device);
}

int DeviceSelectionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_devices.size();
}

QVariant DeviceSelectionModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(index.row() >= 0 && index.row() < m_devices.size());
    const Pxa::Device *device = m_devices.at(index.row());
    if (role == Qt::DisplayRole)
        return device->displayName();
    if (role == UniqueIdRole)
        return device->uniqueId();
    return QVariant();
}

Pxa::Device *DeviceSelectionModel::deviceByUniqueId(quint32 uniqueId) const
{
    for (Pxa::Device *device : m_devices) {
        if (device->uniqueId() == uniqueId)
            return device;
    }
    return nullptr;
}

DevicesContainedInDescModel::DevicesContainedInDescModel(DeviceSelectionModel *selection, QObject *parent)
    : QAbstractListModel(parent)
    , m_selection(selection)
{
    if (m_selection)
        connect(m_selection, &DeviceSelectionModel::deviceFound, this, &DevicesContainedInDescModel::onDeviceFound);
}

int DevicesContainedInDescModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_deviceMap.size();
}

QVariant DevicesContainedInDescModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(index.row() >= 0 && index.row() < m_deviceMap.size());
    // The map has no access by position, so the row is reached by stepping through the keys in
    // order.
    const auto entry = std::next(m_deviceMap.cbegin(), index.row());
    if (role == Qt::DisplayRole)
        return deviceLabel(entry.value(), entry.key());
    if (role == UniqueIdRole)
        return entry.key();
    return QVariant();
}

// Removes first and adds afterwards, one row at a time; ids in both sets keep their entry and
// connection.
void DevicesContainedInDescModel::setDevices(const QSet<quint32> &uniqueIds)
{
    const QList<quint32> current = m_deviceMap.keys();
    for (quint32 id : current) {
        if (uniqueIds.contains(id))
            continue;
        // Worked out anew per id, since earlier removals shift the rows: taking 10 and 30 from 10,
        // 20, 30 removes row 0, then row 1.
        const int row = int(std::distance(m_deviceMap.begin(), m_deviceMap.find(id)));
        // Undoes follow(), or a device no longer addressed would still cause
        // controlledDevOnlineStateChanged.
        if (Pxa::Device *device = m_deviceMap.value(id))
            disconnect(device, nullptr, this, nullptr);
        beginRemoveRows(QModelIndex(), row, row);
        m_deviceMap.remove(id);
        endRemoveRows();
    }
    QList<quint32> added;
    for (quint32 id : uniqueIds) {
        if (!m_deviceMap.contains(id))
            added << id;
    }
    std::sort(added.begin(), added.end());
    for (quint32 id : qAsConst(added)) {
        const int row = int(std::distance(m_deviceMap.begin(), m_deviceMap.lowerBound(id)));
        // Null keeps the row as a bare id until onDeviceFound supplies the device.
        Pxa::Device *device = m_selection ? m_selection->deviceByUniqueId(id) : nullptr;
        if (device)
            follow(device);
        beginInsertRows(QModelIndex(), row, row);
        m_deviceMap.insert(id, device);
        endInsertRows();
    }
}

QVector<Pxa::Device *> DevicesContainedInDescModel::devices() const
{
    QVector<Pxa::Device *> found;
    for (Pxa::Device *device : m_deviceMap) {
        if (device)
            found << device;
    }
    return found;
}

void DevicesContainedInDescModel::onDeviceFound(Pxa::Device *device)
{
    const auto entry = m_deviceMap.find(device->uniqueId());
    if (entry == m_deviceMap.end())
        return;
    follow(device);
    entry.value() = device;
    const QModelIndex changed = index(int(std::distance(m_deviceMap.begin(), entry)));
    emit dataChanged(changed, changed);
    emit controlledDevOnlineStateChanged();
}

void DevicesContainedInDescModel::follow(Pxa::Device *device)
{
    // The unique connection keeps a device that is followed twice from signalling twice.
    connect(device, &Pxa::Device::onlineStateChanged, this,
            &DevicesContainedInDescModel::controlledDevOnlineStateChanged, Qt::UniqueConnection);
}

} // namespace Cus
} // namespace Pxl
