#include "manager/monitoring/monitoringwindows.h"

#include "common/core/logcategories.h"
#include "common/utils/guiutils.h"
#include "manager/monitoring/simplemonitoringwindow.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/sync/syncmanagerbase.h"

MonitoringWindows::MonitoringWindows(Pxl::DeviceManager *deviceManager, Pxl::DCRUniversal *registry,
                                     QWidget *parent)
    : m_deviceManager(deviceManager), m_registry(registry), m_parent(parent)
{
}

SimpleMonitoringWindow *MonitoringWindows::open(Pxa::Device *device)
{
    Pxl::SyncManagerBase *manager = m_deviceManager && device ? m_deviceManager->syncManager(device) : nullptr;
    if (!manager) {
        qCWarning(PxaGui::lcMeters).noquote() << "No monitoring without a sync manager:"
                                              << (device ? device->toString() : QStringLiteral("no device"));
        return nullptr;
    }
    if (SimpleMonitoringWindow *existing = window(device)) {
        PxaGui::bringToFront(existing);
        return existing;
    }
    auto *created = new SimpleMonitoringWindow(manager, m_registry, m_parent);
    m_windows.insert(device, created);
    created->show();
    return created;
}

SimpleMonitoringWindow *MonitoringWindows::window(Pxa::Device *device) const
{
    return m_windows.value(device).data();
}

bool MonitoringWindows::isAnyVisible() const
{
    for (const QPointer<SimpleMonitoringWindow> &w : m_windows) {
        if (w && w->isVisible())
            return true;
    }
    return false;
}
