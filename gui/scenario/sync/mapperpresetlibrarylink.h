#pragma once

#include <QPointer>

#include "pxl/libraries/presetlibrarydevicelink.h"
#include "pxl/mapping/devicemapper.h"

// The preset library's view of the mapping, answered by the scenario's device
// mapper.
class MapperPresetLibraryLink : public Pxl::PresetLibraryDeviceLink
{
    Q_OBJECT
public:
    explicit MapperPresetLibraryLink(Pxl::DeviceMapper *mapper, QObject *parent = nullptr);

    Pxl::DeviceObject *scenarioDeviceFor(const Pxa::Device *device) const override;
    Pxl::AbstractMappedDevice *mappedDevice(Pxl::DeviceObject *object) const override;
    void sync(Pxl::DeviceObject *object) override;

private:
    QPointer<Pxl::DeviceMapper> m_mapper;
};
