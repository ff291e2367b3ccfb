/*
 * Passes the parent on to the Qt table base; rows and data are left to subclasses.
 */
#include "pxl/devicemanager/abstractdeviceoverviewmodel.h"

namespace Pxl {

AbstractDeviceOverviewModel::AbstractDeviceOverviewModel(QObject *parent) : QAbstractTableModel(parent) {}

AbstractDeviceOverviewModel::~AbstractDeviceOverviewModel() = default;

} // namespace Pxl
