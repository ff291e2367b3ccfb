#pragma once

#include <QByteArray>
#include <QVector>

#include "pxa/identity/devicedata.h"

namespace Pxa {

// Applies a device-data notification of a version-2 device to the device
// object's copy of its device data and device-data extensions.
class DeviceNotificationProcessor
{
public:
    virtual ~DeviceNotificationProcessor();
    // True when the notification was taken (applied completely or partly).
    virtual bool processNotification(const QByteArray &payload, DeviceData &deviceData,
                                     QVector<QByteArray> &extensions) = 0;

protected:
    // The part every processor shares once it accepts notifications from the
    // device: flag check, the new device data entry and the extension records.
    static bool applyNotification(const QByteArray &payload, DeviceData &deviceData,
                                  QVector<QByteArray> &extensions);
};

} // namespace Pxa
