#pragma once

#include <QList>
#include <QVariant>

#include "pxa/link/livecmd.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {
class DeviceData;
class DPreset;
class PresetDescription;
}

namespace Pxl {

// The value records that the live syncer sends for one change of the working
// preset. several is true when they must go as a group (more than one record,
// or a record that carries a text).
struct LiveRecordGroup
{
    QList<Pxa::LiveCmd> records;
    bool several = false;
};

// Whether the live syncer can send a change of the value at address to the
// device as single values. The tags below the root "device" decide: devices
// whose running settings are global presets (type 4001) take one set of tags,
// all others another; a stereo link needs device type 154 or firmware 1.0.3.3.
bool liveCanHandleValueChange(const Pxa::TIAddr &address, const Pxa::DeviceData &data);
// Only an EQ added to or removed from an item of a global-preset device.
bool liveCanHandleStructureChange(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child,
                                  const Pxa::DeviceData &data);

// The record of address with value in the binary form of the item description
// of the address's last tag. Throws IllegalItemData for a value that the
// description cannot convert (or a tag that it does not describe).
Pxa::LiveCmd itemValueRecord(const Pxa::PresetDescription &description, const Pxa::TIAddr &address,
                             const QVariant &value, bool flag);

// The records of an EQ (eq, relative to parent) added or removed: for a
// removal one record that switches it off; for an addition the EQ switched
// on, its type, frequency, quality and gain, then its "active" record, which
// alone carries the flag clear.
QList<Pxa::LiveCmd> eqStructureRecords(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &eq,
                                       const Pxa::DPreset &preset);

// The records of a changed value: the value itself (with flag) and, for a user
// preset, the records that the base preset's output needs as well.
LiveRecordGroup liveValueRecords(const Pxa::TIAddr &address, const Pxa::DPreset &preset, bool flag);

// Extends records for a change of a user preset: a user filter lives on the
// device as biquads of the base preset's output, and the output delay is the
// base preset's pre-FIR delay plus the user's post-FIR delay.
void userPresetLiveRecords(const Pxa::TIAddr &address, const Pxa::DPreset &user, QList<Pxa::LiveCmd> &records);

} // namespace Pxl
