#pragma once

#include <optional>

class QRegularExpression;

namespace Pxa {
class DeviceData;
}

namespace Pxl {

// Capability tests by device type, vendor and firmware version of a device,
// read from the first entry of its device data.

bool isType154DaOrGesk(const Pxa::DeviceData &device);
bool isVendor4(const Pxa::DeviceData &device);
bool isDaOfVendor4(const Pxa::DeviceData &device);
// True for a vendor-4 DSP amplifier, empty otherwise.
std::optional<bool> daOfVendor4Flag(const Pxa::DeviceData &device);
int deviceKindCode(const Pxa::DeviceData &device);
int userPresetKind(const Pxa::DeviceData &device);

bool isDaOrType154WithMinFirmware(const Pxa::DeviceData &device);
bool isType154OrFirmware1005(const Pxa::DeviceData &device);
bool isType154OrFirmware1033(const Pxa::DeviceData &device);
bool hasZorFamilyFirmware1032(const Pxa::DeviceData &device);
bool hasZorFamilyFirmware1034(const Pxa::DeviceData &device);
bool supportsDeviceDataNotifications(const Pxa::DeviceData &device);
bool isType154OrDaOrMinFirmware(const Pxa::DeviceData &device);
bool isOldZorFirmware(const Pxa::DeviceData &device);
// Whether the order of the device's user presets can be changed.
bool canReorderUserPresets(const Pxa::DeviceData &device);
// Whether the device's preset list names a base preset for each user preset.
bool hasBasePresetInfo(const Pxa::DeviceData &device);
bool isDaWithFirmware01031(const Pxa::DeviceData &device);

const QRegularExpression &deviceNameRegex(const Pxa::DeviceData &device);

} // namespace Pxl
