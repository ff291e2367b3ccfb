/*
 * Answers the preset library's device questions by passing them to the device mapper, whose
 * mapping changes it relays as its own signal.
 */
#include "pxl/mapping/mapperpresetlibrarylink.h"

#include "pxl/mapping/devicemapper.h"
#include "pxl/scenario/abstractmappeddevice.h"

namespace Pxl {

MapperPresetLibraryLink::MapperPresetLibraryLink(DeviceMapper *mapper, QObject *parent)
    : PresetLibraryDeviceLink(parent)
    , m_mapper(mapper)
{
    // A link without a mapper is allowed: it finds no devices and its sync() does nothing.
    if (mapper)
        connect(mapper, &DeviceMapper::mappingsChanged, this, &PresetLibraryDeviceLink::mappingChanged);
}

DeviceObject *MapperPresetLibraryLink::scenarioDeviceFor(const Pxa::Device *device) const
{
    return m_mapper ? m_mapper->scenarioDeviceFor(device) : nullptr;
}

AbstractMappedDevice *MapperPresetLibraryLink::mappedDevice(DeviceObject *object) const
{
    return m_mapper ? m_mapper->mappedDevice(object) : nullptr;
}

void MapperPresetLibraryLink::sync(DeviceObject *object)
{
    // An object without a mapped device is passed over silently.
    if (AbstractMappedDevice *mapped = mappedDevice(object))
        mapped->sync();
}

} // namespace Pxl
