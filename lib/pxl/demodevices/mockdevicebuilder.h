#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "pxa/identity/devicedata.h"

namespace Pxa {
class MockDevice;
}

namespace Pxl {

class DCRUniversal;
class ZorMockDevice;

// Makes demo devices: holds the device-data record that the next device
// reports, picks the demo class by its device type and gives each device
// a unique id of its own and its first live preset. The record stays between
// builds; devices keep their own copy.
class MockDeviceBuilder
{
public:
    static constexpr int ResponseDelayMs = 500;
    static constexpr quint32 FirstUniqueId = 0xFFFF0000u;

    explicit MockDeviceBuilder(DCRUniversal *registry);

    // Types 176 and 273 also lock the device type (type-lock word 1), others unlock it.
    void setDeviceTypeId(quint16 deviceTypeId);
    // Packed major.minor.patch.build, one byte each from the top.
    void setFirmwareVersion(quint8 major, quint8 minor, quint8 patch, quint8 build);
    // Throws IllegalDeviceName for a name that is not a valid device name.
    void setName(const QString &name);
    void setVendorId(quint8 vendorId);
    void setHardwareOption(int bit, bool on) { m_deviceData.setHardwareOption(bit, on); }

    const Pxa::DeviceData &deviceData() const { return m_deviceData; }

    // The demo device for the record: the second-generation amplifier
    // (176), the beam-steering amplifier (273) or a ZOR device (any other type
    // with a preset type). Throws UnknownDemoDeviceType for a type
    // without one and DemoDeviceIdsExhausted when no id is left.
    std::unique_ptr<Pxa::MockDevice> build();

    // A ZOR device from a designer project database: its demo_devices row,
    // project settings and presets (the binary images when the file has them,
    // else the XML presets; none at all when one of those is broken).
    // Changes the builder's record.
    std::unique_ptr<ZorMockDevice> buildFromProject(const QSqlDatabase &database);

    // The next unique id of the process's demo devices.
    static quint32 takeUniqueId();

private:
    std::unique_ptr<ZorMockDevice> createZorDevice(int deviceTypeId);

    DCRUniversal *m_registry;
    Pxa::DeviceData m_deviceData;
};

} // namespace Pxl
