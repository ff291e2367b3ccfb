#pragma once

#include "pxa/tree/tiba.h"

namespace Pxa {

// A narrower range [min, max] for the parameters some pattern of the list matches.
struct PresetLimit
{
    TIBA patterns;
    double min = 0;
    double max = 0;
};

} // namespace Pxa
