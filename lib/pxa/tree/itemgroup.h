#pragma once

#include "pxa/tree/tiba.h"

namespace Pxa {

// A group of nodes of a preset that a preset description reports together.
// Kind 0: the value of the one listed node is not valid for its item description;
// other kinds belong to the descriptions that define them.
struct ItemGroup
{
    int kind = 0;
    TIBA addresses;
};

} // namespace Pxa
