/*
 * Answers questions about a device's components by joining the values stored on the device with
 * the descriptions in the speaker library. The library is reached through the devices model on
 * each call, and the stored type id picks the entry in it. Without a model or library the lookups
 * answer a fallback: category 2 for a component, 0 for a system, no geometry, or a default frame.
 */
#include "pxl/scenario/riggabledeviceobject.h"

#include "pxl/scenario/devicesmodel.h"

namespace Pxl {

QVariant RiggableDeviceObject::ComponentProxy::value(const QString &key) const
{
    const QPair<AbstractPersistentObject *, QString> holder = target();
    return holder.first ? holder.first->value(holder.second + key) : QVariant();
}

QString RiggableDeviceObject::ComponentProxy::componentType() const
{
    return value(QStringLiteral("component_type")).toString();
}

// A missing value converts to 0, so callers cannot tell it from a stored 0.
int RiggableDeviceObject::ComponentProxy::filterSetting() const
{
    return value(QStringLiteral("filter_setting")).toInt();
}

int RiggableDeviceObject::ComponentProxy::category() const
{
    RiggableDeviceObject *holder = owner();
    ScenarioSpeakerLibrary *library = holder ? holder->speakerLibrary() : nullptr;
    return library ? library->componentInfo(componentType()).category : 2;
}

std::optional<ComponentGeometry> RiggableDeviceObject::ComponentProxy::geometry() const
{
    RiggableDeviceObject *holder = owner();
    ScenarioSpeakerLibrary *library = holder ? holder->speakerLibrary() : nullptr;
    return library ? library->componentGeometry(componentType()) : std::nullopt;
}

ScenarioSpeakerLibrary *RiggableDeviceObject::speakerLibrary() const
{
    DevicesModel *devices = devicesModel();
    return devices ? devices->speakerLibrary() : nullptr;
}

int RiggableDeviceObject::systemCategory()
{
    // The fallback 0 is also a real category, so a system without a library passes
    // isSystemCategory0Or3() as well.
    ScenarioSpeakerLibrary *library = speakerLibrary();
    return library ? library->systemCategory(speakerSystemType()) : 0;
}

bool RiggableDeviceObject::isSystemCategory3Or4()
{
    const int category = systemCategory();
    return category == 3 || category == 4;
}

bool RiggableDeviceObject::isSystemCategory0Or3()
{
    const int category = systemCategory();
    return category == 0 || category == 3;
}

ScenarioSpeakerLibrary::FrameInfo RiggableDeviceObject::firstComponentDescription()
{
    const QString type = componentProxy(0)->componentType();
    ScenarioSpeakerLibrary *library = speakerLibrary();
    return library ? library->frameInfo(type) : ScenarioSpeakerLibrary::FrameInfo();
}

bool RiggableDeviceObject::isFirstComponentKnown()
{
    if (!isSystemCategory0Or3())
        return true;
    // The count is tested first because firstComponentDescription() asks for component 0, which
    // throws when there is none.
    return componentCount() > 0 && firstComponentDescription().frameCategory != 0;
}

bool RiggableDeviceObject::isManualPinpoint()
{
    return value(systemKeyPrefix() + QStringLiteral("ls.is_manual_pinpoint")).toBool();
}

} // namespace Pxl
