/*
 * Declares the adapter that lets preset library code look up and sync scenario devices through the
 * mapper.
 */
#pragma once

#include <QPointer>

#include "pxl/libraries/presetlibrarydevicelink.h"

namespace Pxl {

class DeviceMapper;

// The preset library's view of the scenario's device mapper.
class MapperPresetLibraryLink : public PresetLibraryDeviceLink
{
    Q_OBJECT
public:
    explicit MapperPresetLibraryLink(DeviceMapper *mapper, QObject *parent = nullptr);

    DeviceObject *scenarioDeviceFor(const Pxa::Device *device) const override;
    AbstractMappedDevice *mappedDevice(DeviceObject *object) const override;
    void sync(DeviceObject *object) override;

private:
    // Not owned; it turns null when the mapper is deleted, and lookups then give null.
    QPointer<DeviceMapper> m_mapper;
};

} // namespace Pxl
