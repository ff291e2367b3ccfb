#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

#include "pxa/identity/vendorid.h"

namespace Pxa {

class DeviceData;

// The identity of a device or device model: vendor, device type id and one
// 16-bit model id per component. The default identity (vendor 255, type 0, no
// model ids) stands for no device.
class DeviceIdentity
{
public:
    static constexpr quint16 NoModel = 0xFFFF;

    DeviceIdentity() = default;
    DeviceIdentity(quint8 vendor, int deviceTypeId, const QVector<quint16> &modelIds);

    // The identity a device reports: vendor and type from the first device data
    // entry, and for each component's data element the model id of its
    // model-information record (0xFFFF without one). For device type ids of 256
    // and more, when the number of elements differs from the entry count the
    // device claims, the model-id list stays empty.
    static DeviceIdentity fromDeviceData(const DeviceData &data, const QVector<QByteArray> &elements);

    quint8 vendor = VendorId::NotSet;
    int deviceTypeId = 0;
    QVector<quint16> modelIds;

    quint16 firstModelId() const { return modelIds.isEmpty() ? NoModel : modelIds.first(); }

    // "0x%1:%2:%3": vendor (2 hex digits), device type id and model (4 each);
    // the model shown is 0 for device type ids of 256 and more, else the first
    // model id; "0x??:????:????" without model ids.
    QString toString() const;

    friend bool operator==(const DeviceIdentity &a, const DeviceIdentity &b)
    {
        return a.vendor == b.vendor && a.deviceTypeId == b.deviceTypeId && a.modelIds == b.modelIds;
    }
    friend bool operator!=(const DeviceIdentity &a, const DeviceIdentity &b) { return !(a == b); }
};

uint qHash(const DeviceIdentity &identity, uint seed = 0);

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::DeviceIdentity)
