#pragma once

#include <QHash>
#include <QPointer>

class QWidget;
class SimpleMonitoringWindow;

namespace Pxa {
class Device;
}

namespace Pxl {
class DCRUniversal;
class DeviceManager;
} // namespace Pxl

// The manager window's monitoring windows: one per device, made on the first
// request and brought to the front on the next. The windows live as long as
// their parent.
class MonitoringWindows
{
public:
    MonitoringWindows(Pxl::DeviceManager *deviceManager, Pxl::DCRUniversal *registry, QWidget *parent);

    // Shows the device's window; null for a device without a sync manager.
    SimpleMonitoringWindow *open(Pxa::Device *device);
    SimpleMonitoringWindow *window(Pxa::Device *device) const;
    bool isAnyVisible() const;

private:
    Pxl::DeviceManager *m_deviceManager;
    Pxl::DCRUniversal *m_registry;
    QPointer<QWidget> m_parent;
    QHash<Pxa::Device *, QPointer<SimpleMonitoringWindow>> m_windows;
};
