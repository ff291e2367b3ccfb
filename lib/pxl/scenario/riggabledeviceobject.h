#pragma once

#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

// A device made of components that hang together: a loudspeaker system (and
// later the speaker group over the common components of its members). What
// editors, views and the rigging read of a component goes through a
// ComponentProxy, whichever kind of object holds the component.
class RiggableDeviceObject : public DeviceObject
{
    Q_OBJECT
public:
    // A handle on one component, owned by whoever asked for it.
    class ComponentProxy
    {
    public:
        virtual ~ComponentProxy() = default;
        // The object holding the component's values and the prefix to put
        // before a component key to read it there; a null object once the
        // holder is gone.
        virtual QPair<AbstractPersistentObject *, QString> target() const = 0;
        virtual RiggableDeviceObject *owner() const = 0;

        // The value of prefix + key on the target; invalid once it is gone.
        QVariant value(const QString &key) const;
        QString componentType() const;
        int filterSetting() const;
        // 0 a speaker component, 1 a frame, 2 not installed.
        int category() const;
        // The geometry of the type; none when the library holds no such type.
        std::optional<ComponentGeometry> geometry() const;
    };

    using DeviceObject::DeviceObject;

    // Put before a loudspeaker-system key to read it on this object.
    virtual QString systemKeyPrefix() = 0;
    // The id of the object's speaker system.
    virtual QString speakerSystemType() = 0;
    virtual int componentCount() = 0;
    // Throws std::out_of_range for an index at or past the end.
    virtual std::unique_ptr<ComponentProxy> componentProxy(int index) = 0;
    // Bound to a real device (dsp.unique_id set).
    virtual bool hasDeviceUniqueId() = 0;
    // Sets the mount angle of a component; answers the angle applied.
    virtual double setComponentMountAngle(double angle, int index) = 0;

    ScenarioSpeakerLibrary *speakerLibrary() const;
    // The system_category of the speaker system; 0 when it is not installed.
    int systemCategory();
    // One input ("system") and a DSP of its own.
    bool isSystemCategory3Or4();
    // Hangs below a base frame, which is component 0.
    bool isSystemCategory0Or3();
    // The frame of component 0; the default (empty) frame when the library
    // has none of that type. Throws std::out_of_range without components.
    ScenarioSpeakerLibrary::FrameInfo firstComponentDescription();
    bool isFirstComponentKnown();
    bool isManualPinpoint();
};

} // namespace Pxl
