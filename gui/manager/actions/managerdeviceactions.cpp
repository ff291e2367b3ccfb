#include "manager/actions/managerdeviceactions.h"

#include "manager/overview/deviceoverviewmodel.h"

#include <QAbstractItemView>
#include <QWidget>

ManagerDeviceActions::ManagerDeviceActions(Pxl::DeviceManager *deviceManager, DeviceOverviewModel *overview,
                                           QWidget *window)
    : QObject(window), m_deviceManager(deviceManager), m_overview(overview), m_window(window)
{
}

ManagerDeviceActions::~ManagerDeviceActions() = default;

void ManagerDeviceActions::connectSignals(QAbstractItemView *deviceTable)
{
    Q_UNUSED(deviceTable);
}
