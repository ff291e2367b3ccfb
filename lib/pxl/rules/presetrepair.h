#pragma once

#include <QList>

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
int intValueAtOr(const Pxa::DPreset &preset, const Pxa::TIAddr &address, int defaultValue);

} // namespace Pxl
