#pragma once

#include <QObject>

namespace Pxa {
class Device;
}

namespace Pxl {

class AbstractMappedDevice;
class DeviceObject;

// What the scenario's preset library asks of the mapping between scenario
// devices and found devices: which scenario device a found device stands
// for, the mapped device of a scenario device (with its sync state) and the
// push of a scenario device's settings to its found device. The scenario tool
// supplies it over its device mapper.
class PresetLibraryDeviceLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PresetLibraryDeviceLink() override;

    // Null when no scenario device is mapped to the found device.
    virtual DeviceObject *scenarioDeviceFor(const Pxa::Device *device) const = 0;
    // Null when the scenario device is not mapped.
    virtual AbstractMappedDevice *mappedDevice(DeviceObject *object) const = 0;
    // Pushes the scenario device's current settings to its found device.
    virtual void sync(DeviceObject *object) = 0;

signals:
    // Some mapping or the sync state of some mapped device has changed.
    void mappingChanged();
};

} // namespace Pxl
