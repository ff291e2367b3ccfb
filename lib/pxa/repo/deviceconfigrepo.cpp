/*
 * Creates presets from the description a subclass supplies, and tells how many components a device
 * has, from a table filled once in the constructor or, for extended types, from the device data
 * itself.
 */
#include "pxa/repo/deviceconfigrepo.h"

#include "pxa/identity/devicedata.h"
#include "pxa/preset/dpreset.h"

namespace Pxa {

DeviceConfigRepo::DeviceConfigRepo(QObject *parent)
    : QObject(parent)
{
    m_componentCounts = {
        {4, 2},   {5, 3},   {8, 4},   {9, 5},   {10, 6},  {11, 7},  {12, 8},  {13, 9},
        {14, 10}, {15, 2},  {16, 4},  {17, 8},  {18, 16}, {19, 24}, {20, 36},
    };
}

DeviceConfigRepo::~DeviceConfigRepo() = default;

DPreset *DeviceConfigRepo::createPreset(int presetTypeId, QObject *parent) const
{
    auto *preset = new DPreset(presetDescriptionForPti(presetTypeId), parent);
    preset->setPresetTypeId(presetTypeId);
    return preset;
}

int DeviceConfigRepo::ddeCount(const DeviceData &deviceData) const
{
    const int type = deviceTypeIdOf(deviceData);
    if (isExtendedDeviceTypeId(type))
        return deviceData.ddeCount();
    // A type missing from the table counts as one component: type 7 gives 1, type 20 gives 36.
    return m_componentCounts.value(type, 1);
}

int deviceTypeIdOf(const DeviceData &deviceData)
{
    return deviceData.deviceTypeId();
}

bool isExtendedDeviceTypeId(int deviceTypeId)
{
    return deviceTypeId >= 256;
}

bool deviceTypeIdAbove21(const DeviceData &deviceData)
{
    return deviceTypeIdOf(deviceData) > 21;
}

} // namespace Pxa
