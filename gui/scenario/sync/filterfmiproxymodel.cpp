/*
 * Narrows the connected-devices model to the devices that match one scenario object and words
 * their status for identification. For the rows that pass filterAcceptsRow, flags and data find
 * the device with deviceAt and ask isReady, so the enabled state and the status text rest on the
 * same test.
 */
#include "scenario/sync/filterfmiproxymodel.h"

#include "pxa/deviceinterface/device.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/devicematch.h"
#include "pxl/scenario/deviceobject.h"

FilterFmiProxyModel::FilterFmiProxyModel(Pxl::SystemConnectedDevicesModel *source, Pxl::DeviceObject *object,
                                         QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_devices(source)
    , m_object(object)
{
    // Filtering reads m_devices and m_object, which the initialisers above have already set. When
    // destroyed is emitted the QPointer already reads null, so the renewed filter turns down every
    // row.
    setSourceModel(source);
    // An object that goes takes every row with it.
    if (object)
        connect(object, &QObject::destroyed, this, &FilterFmiProxyModel::invalidateFilter);
}

Pxa::Device *FilterFmiProxyModel::deviceAt(int row) const
{
    if (!m_devices || row < 0 || row >= rowCount())
        return nullptr;
    // Rows here are counted after filtering, so the row is mapped to the source model before the
    // device is looked up.
    return m_devices->deviceAt(mapToSource(index(row, 0)).row());
}

bool FilterFmiProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || !m_devices || !m_object)
        return false;
    return Pxl::deviceMatchesObject(m_devices->deviceAt(sourceRow), m_object);
}

bool FilterFmiProxyModel::isReady(Pxa::Device *device) const
{
    if (!device || !m_devices)
        return false;
    // A device the scenario could not add by itself can still be identified.
    const Pxl::SystemConnectedDevicesModel::Status status = m_devices->status(device);
    return status == Pxl::SystemConnectedDevicesModel::Ready || status == Pxl::SystemConnectedDevicesModel::SpecialDevice;
}

Qt::ItemFlags FilterFmiProxyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QSortFilterProxyModel::flags(index);
    // Built from nothing, so other flags of the source, such as editing or dragging, do not come
    // through.
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (isReady(deviceAt(index.row())))
        flags |= Qt::ItemIsEnabled;
    return flags;
}

QVariant FilterFmiProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != Pxl::SystemConnectedDevicesModel::StatusColumn
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QSortFilterProxyModel::data(index, role);
    Pxa::Device *device = deviceAt(index.row());
    const bool tip = role == Qt::ToolTipRole;
    if (isReady(device))
        return tip ? tr("Device is ready to be identified") : tr("Ready");
    // Both ready states have returned above; a missing device takes the default branch.
    switch (device && m_devices ? m_devices->status(device) : Pxl::SystemConnectedDevicesModel::NoDefinition) {
    case Pxl::SystemConnectedDevicesModel::FirmwareTooOld:
        return tip ? tr("The device needs a firmware update") : tr("FW Too Old");
    case Pxl::SystemConnectedDevicesModel::Installed:
        return tip ? tr("Device is already part of this scenario") : tr("Installed");
    default:
        return QStringLiteral("?");
    }
}
