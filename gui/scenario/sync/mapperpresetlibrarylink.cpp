/*
 * Passes the preset library's questions to the device mapper, held in a QPointer: once the mapper
 * is gone, lookups answer null and sync does nothing.
 */
#include "scenario/sync/mapperpresetlibrarylink.h"

#include "pxl/scenario/abstractmappeddevice.h"

MapperPresetLibraryLink::MapperPresetLibraryLink(Pxl::DeviceMapper *mapper, QObject *parent)
    : PresetLibraryDeviceLink(parent)
    , m_mapper(mapper)
{
    // Relayed as the link's own signal, so that listeners need not know the mapper.
    if (mapper)
        connect(mapper, &Pxl::DeviceMapper::availableDevicesChanged, this,
                &Pxl::PresetLibraryDeviceLink::mappingChanged);
}

Pxl::DeviceObject *MapperPresetLibraryLink::scenarioDeviceFor(const Pxa::Device *device) const
{
    return m_mapper ? m_mapper->deviceObjectFor(const_cast<Pxa::Device *>(device)) : nullptr;
}

Pxl::AbstractMappedDevice *MapperPresetLibraryLink::mappedDevice(Pxl::DeviceObject *object) const
{
    return m_mapper ? m_mapper->mappedDevice(object) : nullptr;
}

void MapperPresetLibraryLink::sync(Pxl::DeviceObject *object)
{
    if (Pxl::AbstractMappedDevice *mapped = mappedDevice(object))
        mapped->sync();
}
