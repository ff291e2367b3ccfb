#pragma once

#include "pxa/devices/devicenotificationprocessor.h"

namespace Pxl {

// The processor every initialised device gets: applies device-data
// notifications from devices whose firmware sends them, ignores the rest.
class DeviceNotificationProcUniversal : public Pxa::DeviceNotificationProcessor
{
public:
    bool processNotification(const QByteArray &payload, Pxa::DeviceData &deviceData,
                             QVector<QByteArray> &extensions) override;
};

} // namespace Pxl
