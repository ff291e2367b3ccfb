/*
 * Lists a controller's known devices sorted by unique id, followed by one summary row while some
 * are still missing. The constructor takes a snapshot from the DeviceSyncer; after that, its
 * discovery signal inserts rows and lowers the missing count, and each device's online signal
 * repaints its row. Rows up to the device count map directly to m_devices, and the summary row, if
 * present, is the one after them.
 */
#include "cuscon/models/devicescontainedmodel.h"

#include <QCoreApplication>
#include <algorithm>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"

namespace Pxl {
namespace Cus {

namespace {

// The initial sort and the later insertion must use this same order, as the binary search depends
// on it.
bool byUniqueId(const Pxa::Device *a, const Pxa::Device *b)
{
    return a->uniqueId() < b->uniqueId();
}

// An invalid QVariant leaves the view to use its default text colour.
QVariant alertColour()
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? QVariant(style->alertFontColor()) : QVariant();
}

} // namespace

DevicesContainedModel::DevicesContainedModel(DeviceSyncer *controller, QObject *parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
{
    const QSet<Pxa::Device *> &devices = m_controller->devices();
    m_devices = QVector<Pxa::Device *>(devices.cbegin(), devices.cend());
    std::sort(m_devices.begin(), m_devices.end(), byUniqueId);
    // Never negative, even if more devices are known than the definition involves.
    m_missingCount = std::max(0, m_controller->nDevicesInvolved() - m_devices.size());
    // Devices discovered later follow their online state too, so that every
    // row shows it alike.
    for (Pxa::Device *device : qAsConst(m_devices))
        follow(device);
    connect(m_controller, &DeviceSyncer::deviceDiscovered, this, &DevicesContainedModel::onDeviceDiscovered);
}

// Three devices found and two missing give four rows: the missing ones share a single row.
int DevicesContainedModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_devices.size() + (m_missingCount > 0 ? 1 : 0);
}

QVariant DevicesContainedModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(index.row() >= 0 && index.row() < rowCount());
    if (index.row() == m_devices.size()) {
        if (role == Qt::DisplayRole)
            return QCoreApplication::translate("Pxl::Cus::DevicesContainedModel", "%n device(s) missing", nullptr,
                                               m_missingCount);
        if (role == Qt::ForegroundRole)
            return alertColour();
        return QVariant();
    }
    const Pxa::Device *device = m_devices.at(index.row());
    if (role == Qt::DisplayRole)
        return device->displayName();
    if (role == Qt::ForegroundRole && !device->isOnline())
        return alertColour();
    return QVariant();
}

void DevicesContainedModel::onDeviceDiscovered(Pxa::Device *device)
{
    // A repeated announcement must neither add a second row nor lower the missing count again.
    if (m_devices.contains(device))
        return;
    const auto at = std::upper_bound(m_devices.begin(), m_devices.end(), device, byUniqueId);
    // The row is computed before the insertion, which may invalidate the iterator.
    const int row = int(at - m_devices.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_devices.insert(row, device);
    endInsertRows();
    follow(device);

    const int missingRow = m_devices.size();
    // The device just found is no longer missing. Going from 2 to 1 only changes the summary text,
    // but going from 1 to 0 removes the row, so the count changes between the begin and end calls
    // to keep rowCount() in step with the views.
    if (m_missingCount == 1) {
        beginRemoveRows(QModelIndex(), missingRow, missingRow);
        m_missingCount = 0;
        endRemoveRows();
    } else if (m_missingCount > 1) {
        --m_missingCount;
        emit dataChanged(index(missingRow), index(missingRow));
    }
}

void DevicesContainedModel::onDeviceOnlineChanged(Pxa::Device *device)
{
    const int row = m_devices.indexOf(device);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void DevicesContainedModel::follow(Pxa::Device *device)
{
    // Following a device twice still yields one connection, and so one repaint per change.
    connect(device, &Pxa::Device::onlineStateChanged, this, &DevicesContainedModel::onDeviceOnlineChanged,
            Qt::UniqueConnection);
}

} // namespace Cus
} // namespace Pxl
