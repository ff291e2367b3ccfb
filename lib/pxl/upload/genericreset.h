#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace Pxa {
class AbstractRequest;
class Device;
class DeviceData;
} // namespace Pxa

namespace Pxl {

// How a device operation of this library tells the user that it failed: the
// window that started it shows a critical box when critical is set, else a
// warning box, each with one OK button.
using DeviceFailureReport = std::function<void(bool critical, const QString &title, const QString &text)>;

// The model identity block of the device data (50 bytes): the name and the
// second text in Latin-1, cut to their fields and padded with zero bytes.
QByteArray vendorBlockBytes(const QString &modelName, quint16 modelId, std::optional<quint16> value,
                            const QString &secondText);

// The device-type identity block of the device data (18 bytes); the hardware
// option bytes and the word at offset 8 are copied from the first entry of the
// device data.
QByteArray vendorExtensionBytes(const Pxa::DeviceData &data, quint16 deviceTypeId, quint8 vendorId);

// Writes the device's current device data with the block appended, to every
// component; the running request deletes itself when it ends.
Pxa::AbstractRequest *submitDeviceDataBlock(Pxa::Device *device, const QByteArray &block);

// After the device's flash was erased: clears its model information and then
// makes it the generic device type, keeping its vendor. A failed step is
// reported through report and ends the reset. Returns the running request of
// the first step (null without a device); the second step starts when it has
// finished.
Pxa::AbstractRequest *resetDeviceDataToGeneric(Pxa::Device *device, const DeviceFailureReport &report);

} // namespace Pxl
