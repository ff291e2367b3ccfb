#pragma once

#include "pxa/zorbin/zorbininputblock.h"

namespace Pxa {
class TreeItem;
}

namespace ZorBin {

// The input record's fields that hold one tree value each: delay, gain and
// input type, and the mute and phase inversion bits.
//
// Writes a child of an input that is one of them and answers true; any
// other child is left to the caller and answers false.
bool writeInputValue(const Pxa::TreeItem *child, InputBlock view);
// Sets the input's children of those fields, as far as its description has
// them, from the record.
void readInputValues(Pxa::TreeItem *input, const InputBlock &view);

} // namespace ZorBin
