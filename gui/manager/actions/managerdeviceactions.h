#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QWidget;
class DeviceOverviewModel;

namespace Pxl {
class DeviceManager;
}

// Carries out the device actions that the manager window's device table offers
// (its rows' action menus and clicks) and reports their failures. The manager
// window owns one and connects it once to its overview model and device table.
class ManagerDeviceActions : public QObject
{
    Q_OBJECT

public:
    // None of the three is owned; the window is the parent of every box and
    // dialog the actions show.
    ManagerDeviceActions(Pxl::DeviceManager *deviceManager, DeviceOverviewModel *overview, QWidget *window);
    ~ManagerDeviceActions() override;

    // Connects the overview model's request signals that these actions handle,
    // the device manager's synchronisation failures and the device table's clicks.
    void connectSignals(QAbstractItemView *deviceTable);

private:
    Pxl::DeviceManager *m_deviceManager;
    QPointer<DeviceOverviewModel> m_overview;
    QPointer<QWidget> m_window;
};
