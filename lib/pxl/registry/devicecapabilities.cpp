#include "pxl/registry/devicecapabilities.h"

#include "pxa/identity/devicedata.h"
#include "pxl/core/devicetypes.h"

namespace Pxl {

namespace {

using Fw = Pxa::FirmwareVersionNumber;

int typeOf(const Pxa::DeviceData &device)
{
    return device.deviceTypeId();
}

bool firmwareAtLeast(const Pxa::DeviceData &device, int major, int minor, int patch, int build)
{
    return device.firmwareVersion() >= Fw(major, minor, patch, build);
}

} // namespace

bool isType154DaOrGesk(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    return type == 154 || type == 176 || type == 273;
}

bool isVendor4(const Pxa::DeviceData &device)
{
    return device.vendorId() == 4;
}

bool isDaOfVendor4(const Pxa::DeviceData &device)
{
    return isVendor4(device) && typeOf(device) == 176;
}

// Holds true or nothing, never false, so testing the optional itself gives the same answer as
// testing its value.
std::optional<bool> daOfVendor4Flag(const Pxa::DeviceData &device)
{
    if (isDaOfVendor4(device))
        return true;
    return std::nullopt;
}

int deviceKindCode(const Pxa::DeviceData &device)
{
    switch (typeOf(device)) {
    case 176:
        return 2;
    case 273:
        return 1;
    default:
        return 0;
    }
}

int userPresetKind(const Pxa::DeviceData &device)
{
    return isOldZorFirmware(device) ? 0 : userPresetKindForType(typeOf(device));
}

bool isDaOrType154WithMinFirmware(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    return (type == 154 && firmwareAtLeast(device, 0, 102, 0, 100)) || type == 176;
}

bool isType154OrFirmware1005(const Pxa::DeviceData &device)
{
    return typeOf(device) == 154 || firmwareAtLeast(device, 1, 0, 0, 5);
}

bool isType154OrFirmware1033(const Pxa::DeviceData &device)
{
    return typeOf(device) == 154 || firmwareAtLeast(device, 1, 0, 3, 3);
}

bool hasZorFamilyFirmware1032(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    if (type == 154)
        return firmwareAtLeast(device, 0, 101, 0, 0);
    return presetTypeIdForDeviceType(type) == 6500 && firmwareAtLeast(device, 1, 0, 3, 2);
}

bool hasZorFamilyFirmware1034(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    if (type == 154 || type == 257 || type == 273 || type == 1025)
        return true;
    return presetTypeIdForDeviceType(type) == 6500 && firmwareAtLeast(device, 1, 0, 3, 4);
}

bool supportsDeviceDataNotifications(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    if (type == 154)
        return firmwareAtLeast(device, 0, 101, 0, 0);
    if (type == 176)
        return true;
    // Applies to every remaining type, not just to the 6500 family.
    return firmwareAtLeast(device, 1, 0, 2, 3);
}

bool isType154OrDaOrMinFirmware(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    return type == 154 || type == 176 || firmwareAtLeast(device, 0, 128, 0, 100);
}

bool isOldZorFirmware(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    return type != 154 && presetTypeIdForDeviceType(type) == 6500 && !firmwareAtLeast(device, 1, 0, 3, 3);
}

// Tests the same conditions as hasZorFamilyFirmware1034, written out separately, so a new type or
// threshold in one does not reach the other.
bool canReorderUserPresets(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    if (type == 154 || type == 257 || type == 273 || type == 1025)
        return true;
    return presetTypeIdForDeviceType(type) == 6500 && firmwareAtLeast(device, 1, 0, 3, 4);
}

bool hasBasePresetInfo(const Pxa::DeviceData &device)
{
    const int type = typeOf(device);
    if (type == 154)
        return firmwareAtLeast(device, 0, 101, 0, 0);
    return presetTypeIdForDeviceType(type) == 6500 && firmwareAtLeast(device, 1, 0, 3, 2);
}

bool isDaWithFirmware01031(const Pxa::DeviceData &device)
{
    return typeOf(device) == 176 && firmwareAtLeast(device, 0, 103, 1, 0);
}

const QRegularExpression &deviceNameRegex(const Pxa::DeviceData &device)
{
    return deviceNameRegex(typeOf(device));
}

} // namespace Pxl
