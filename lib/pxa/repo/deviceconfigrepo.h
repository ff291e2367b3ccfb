#pragma once

#include <QHash>
#include <QObject>

namespace Pxa {

class AbstractPresetPreprocessor;
class BinaryMapperBase;
class DeviceData;
class DPreset;
class PresetDescription;

// The configuration of all device families as the device library sees it: the
// preset description of a preset type, its binary mapper and preset
// preprocessor, empty presets, and the number of components of a device type.
class DeviceConfigRepo : public QObject
{
    Q_OBJECT
public:
    explicit DeviceConfigRepo(QObject *parent = nullptr);
    ~DeviceConfigRepo() override;

    // The description shared by every preset of the type; null for an unknown type.
    virtual PresetDescription *presetDescriptionForPti(int presetTypeId) const = 0;
    // A new mapper owned by the caller; null when the type has no binary form.
    virtual BinaryMapperBase *binaryMapperForPti(int presetTypeId) const = 0;
    // A preprocessor that the repository keeps.
    virtual AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int deviceTypeId) const = 0;

    // A preset of the type with the default tree of its description. The type
    // must have a description.
    DPreset *createPreset(int presetTypeId, QObject *parent = nullptr) const;

    // Number of components (device data entries) of the device.
    int ddeCount(const DeviceData &deviceData) const;

private:
    QHash<int, int> m_componentCounts;
};

int deviceTypeIdOf(const DeviceData &deviceData);
// Device types of 256 and above report their number of components themselves.
bool isExtendedDeviceTypeId(int deviceTypeId);
bool deviceTypeIdAbove21(const DeviceData &deviceData);

} // namespace Pxa
