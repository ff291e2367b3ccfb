#pragma once

#include <QObject>

#include "pxl/core/orv.h"

namespace Pxl {

// A scenario device object mapped onto a found device, with the state of the
// one against the other (Orv::SyncState). The mapping deletes it when it
// ends, so others hold it through guarded pointers.
class AbstractMappedDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int syncState() const = 0;
    // Runs the state update unless the device is in sync.
    void reevaluateState()
    {
        if (syncState() != Orv::InSync)
            updateState();
    }

protected:
    // Works the state out anew from the found device.
    virtual void updateState() = 0;
};

} // namespace Pxl
