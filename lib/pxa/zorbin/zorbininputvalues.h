#pragma once

#include "pxa/zorbin/zorbininputblock.h"

namespace Pxa {
class TreeItem;
}

namespace ZorBin {

// Writes a child of an input that is one of the input record's value fields
// (delay, gain, mute, phase inversion, input type) and answers true; any
// other child is left to the caller and answers false.
bool writeInputValue(const Pxa::TreeItem *child, InputBlock view);

} // namespace ZorBin
