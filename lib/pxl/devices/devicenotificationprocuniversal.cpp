/*
 * Gates device-data notifications on what the device supports: supported ones go to the inherited
 * applyNotification, and its result is returned.
 */
#include "pxl/devices/devicenotificationprocuniversal.h"

#include <QDebug>

#include "pxl/registry/devicecapabilities.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

bool DeviceNotificationProcUniversal::processNotification(const QByteArray &payload, Pxa::DeviceData &deviceData,
                                                          QVector<QByteArray> &extensions)
{
    if (!supportsDeviceDataNotifications(deviceData)) {
        qCDebug(lcDevices).noquote() << "Ignoring Pxa::DeviceData notification from dti"
                           << QStringLiteral("0x%1").arg(deviceData.deviceTypeId(), 0, 16) << "FW version:"
                           << deviceData.firmwareVersion().toString();
        // Returned before deviceData or extensions is passed on for changes, so an ignored
        // notification leaves both untouched.
        return false;
    }
    return applyNotification(payload, deviceData, extensions);
}

} // namespace Pxl
