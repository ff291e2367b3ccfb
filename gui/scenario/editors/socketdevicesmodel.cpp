/*
 * Filters a scenario's device list down to the devices with at least one port in the chosen
 * direction. The direction is stored before the source model is attached, so the filter cannot run
 * with an unset one.
 */
#include "scenario/editors/socketdevicesmodel.h"

#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"

SocketDevicesModel::SocketDevicesModel(Pxl::DevicesModel *devices, int direction, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_direction(direction)
{
    setSourceModel(devices);
}

bool SocketDevicesModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Only top-level rows stand for devices, as deviceObjectAt takes a bare row number.
    if (sourceParent.isValid())
        return false;
    auto *devices = qobject_cast<Pxl::DevicesModel *>(sourceModel());
    Pxl::DeviceObject *device = devices ? devices->deviceObjectAt(sourceRow) : nullptr;
    if (!device)
        return false;
    if (m_direction == Outputs)
        return !device->outputPorts().isEmpty();
    if (m_direction == Inputs)
        return !device->inputPorts().isEmpty();
    return false;
}
