#pragma once

#include "pxa/presetlist/presetinfolist.h"

namespace Pxl {

// Whether a preset position is of a kind: 0 in bank 0, 1 a user preset, 2 a
// valid developer preset address (bank below 16); false for any other kind.
bool presetAddrMatches(const Pxa::PresetInfoList::Index &index, int kind);

} // namespace Pxl
