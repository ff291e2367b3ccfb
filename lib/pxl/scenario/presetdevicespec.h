#pragma once

#include <QString>
#include <QVector>

namespace Pxl {

// Which kind of device a preset fits: an amplifier model, a loudspeaker
// system of a type and setup with its components, a speaker group or the
// virtual matrix. The in-memory form of one preset_device_spec row with its
// component rows.
struct PresetDeviceSpec
{
    struct Component
    {
        QString componentType;
        double mountAngle = 0.0;

        friend bool operator==(const Component &a, const Component &b)
        {
            return a.componentType == b.componentType && a.mountAngle == b.mountAngle;
        }
        friend bool operator!=(const Component &a, const Component &b) { return !(a == b); }
    };

    // A device category: 0 amplifier, 1 loudspeaker system, 2 virtual matrix,
    // 3 speaker group, 4 second-generation amplifier.
    int category = 0;
    quint8 vendorId = 0xFF;
    int deviceTypeId = 0;
    quint16 modelId = 0;
    // Empty for amplifiers.
    QString systemType;
    QString clusterSetup;
    QVector<Component> components;

    // Mount angles compare exactly (a NaN angle never matches).
    friend bool operator==(const PresetDeviceSpec &a, const PresetDeviceSpec &b)
    {
        return a.category == b.category && a.vendorId == b.vendorId && a.deviceTypeId == b.deviceTypeId
            && a.modelId == b.modelId && a.systemType == b.systemType && a.clusterSetup == b.clusterSetup
            && a.components == b.components;
    }
    friend bool operator!=(const PresetDeviceSpec &a, const PresetDeviceSpec &b) { return !(a == b); }
};

} // namespace Pxl
