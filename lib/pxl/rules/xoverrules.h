#pragma once

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
class TreeItem;
}

namespace Pxl {

// Crossover type and FIR state. DeveloperPresetDescription::adaptToXoverType is
// defined beside these.
bool xoverTypeConsistent(const Pxa::DPreset &preset);
// The ir-windowing index (0..2) of a crossover-fir item's child; throws
// Pxa::TreeItemDataOutOfRange.
int irWindowingOf(const Pxa::TreeItem *crossoverFir, int childIndex);
void resetFirAlgorithm(Pxa::DPreset &preset, int output, bool forced);
void resetComputedFirAlgorithms(Pxa::DPreset &preset);
bool invalidatesFir(const Pxa::TIAddr &address);

} // namespace Pxl
