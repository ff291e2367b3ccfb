#pragma once

#include <QFlags>

namespace Pxa {
class Device;
}

// Where the components of a multi-DSP device disagree.
enum class DeviceInconsistency {
    PresetLibrary = 1, // the components' preset lists differ
    DeviceName = 2,    // the components carry different names
    Firmware = 4,      // the components run different firmware (directly connected devices only)
};
Q_DECLARE_FLAGS(DeviceInconsistencies, DeviceInconsistency)
Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceInconsistencies)

DeviceInconsistencies findDeviceInconsistencies(const Pxa::Device *device);
// True when the device exists and disagrees with itself somewhere.
bool isDeviceInconsistent(const Pxa::Device *device);
