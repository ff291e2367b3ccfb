#pragma once

// The scenario's speaker group is the top view's selection: the device editor
// drops it (a posted call) as soon as it shows a device that is not a group,
// and so does a scenario window or editor opening on a loudspeaker system.
// Tests that open an editor over a scenario with a stored group hold it by a
// QPointer and, after the drop, collect their systems again the way the top
// view's select mode does.

#include <QPointer>
#include <QTest>
#include <QVector>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"

namespace HalcyraTest {

// Waits until the stored group is gone, then makes the scenario's selection
// group of the systems (in this order). Null when the stored group outlived
// the wait or a system could not join.
inline Pxl::SpeakerGroupObject *selectAgain(Pxl::DevicesModel *devices, const QPointer<Pxl::DeviceObject> &stored,
                                            const QVector<Pxl::LoudspeakerSystemObject *> &systems)
{
    if (!QTest::qWaitFor([&stored] { return stored.isNull(); }))
        return nullptr;
    Pxl::SpeakerGroupObject *group = devices->selectionGroup();
    for (Pxl::LoudspeakerSystemObject *system : systems) {
        if (!group || !group->addMember(system))
            return nullptr;
    }
    return group;
}

} // namespace HalcyraTest
