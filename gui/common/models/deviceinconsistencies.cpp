/*
 * Collects into one flag set the points on which a device's components disagree; a null device
 * gives an empty set.
 */
#include "common/models/deviceinconsistencies.h"

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsyncer.h"

DeviceInconsistencies findDeviceInconsistencies(const Pxa::Device *device)
{
    DeviceInconsistencies found;
    if (!device)
        return found;
    // A device without a list syncer is not checked for differing preset lists.
    if (device->presetListSyncer && !device->presetListSyncer->presetList().isConsistent())
        found |= DeviceInconsistency::PresetLibrary;
    const Pxa::DeviceData data = device->deviceData();
    if (data.isValid() && !data.compareEntries().namesEqual)
        found |= DeviceInconsistency::DeviceName;
    // The cast yields null for other kinds of device, which leaves their firmware unreported.
    if (data.isValid() && !data.hasUniformFirmware() && qobject_cast<const Pxa::DirectlyConnectedDevice *>(device))
        found |= DeviceInconsistency::Firmware;
    return found;
}

bool isDeviceInconsistent(const Pxa::Device *device)
{
    return device && findDeviceInconsistencies(device) != DeviceInconsistencies();
}
