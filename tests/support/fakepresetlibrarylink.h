#pragma once

// A mapping between scenario devices and found devices for the preset
// library tests: set by hand, with mapped devices of a settable sync state,
// and a record of the devices synced.

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

#include "pxl/libraries/presetlibrarydevicelink.h"
#include "support/fakemappeddevice.h"

class FakePresetLibraryLink : public Pxl::PresetLibraryDeviceLink
{
public:
    using Pxl::PresetLibraryDeviceLink::PresetLibraryDeviceLink;

    // Maps the found device (may be null) to the scenario device and answers
    // the mapped device, whose state starts at the given one.
    FakeMappedDevice *map(Pxl::DeviceObject *object, const Pxa::Device *found, int state)
    {
        auto *mapped = new FakeMappedDevice(this);
        mapped->state = state;
        m_mapped.insert(object, mapped);
        if (found)
            m_scenarioDevices.insert(found, object);
        emit mappingChanged();
        return mapped;
    }
    void setState(Pxl::DeviceObject *object, int state)
    {
        if (FakeMappedDevice *mapped = m_mapped.value(object))
            mapped->state = state;
        emit mappingChanged();
    }

    Pxl::DeviceObject *scenarioDeviceFor(const Pxa::Device *device) const override
    {
        return m_scenarioDevices.value(device);
    }
    Pxl::AbstractMappedDevice *mappedDevice(Pxl::DeviceObject *object) const override
    {
        return m_mapped.value(object);
    }
    void sync(Pxl::DeviceObject *object) override { synced.append(object); }

    QList<Pxl::DeviceObject *> synced;

private:
    QHash<Pxl::DeviceObject *, QPointer<FakeMappedDevice>> m_mapped;
    QHash<const Pxa::Device *, Pxl::DeviceObject *> m_scenarioDevices;
};
