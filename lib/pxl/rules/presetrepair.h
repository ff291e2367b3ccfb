#pragma once

#include <QList>

#include "pxa/tree/itemgroup.h"
#include "pxa/tree/preseterror.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Repairs the reported errors in a fixed order; returns the records treated, in
// input order.
QList<Pxa::PresetError> repairPresetErrors(Pxa::DPreset &preset, const QList<Pxa::PresetError> &errors);
void repairValueRange(Pxa::DPreset &preset, const Pxa::TIAddr &address);
bool repairRuleError(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses);
bool repairAmplifierItem(Pxa::DPreset &preset, const Pxa::TIAddr &address);
bool repairStructureError(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses);
bool repairMissingReference(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses);
// Repairs a preset by the findings of its description's rule report (kind 0
// and 3 values brought into range, 1 broken rules, 2 structures that do not
// fit the amplifier, 4 references to missing items); returns the findings that
// led to a repair, in input order.
QList<Pxa::ItemGroup> filterExistingAddresses(Pxa::DPreset &preset, const QList<Pxa::ItemGroup> &findings);
// Why a finding was repaired, as the user is told.
enum class RepairCause {
    AmplifierMismatch, // the preset does not fit the project's amplifier (device type, bridging mode)
    OutOfRange,        // a value outside its allowed or recommended range
    MissingReference,  // a value names an item that does not exist
    FormatRule         // a rule of the current preset format (a preset of an older version)
};
RepairCause repairCause(const Pxa::ItemGroup &finding);

int intValueAtOr(const Pxa::DPreset &preset, const Pxa::TIAddr &address, int defaultValue);

} // namespace Pxl
