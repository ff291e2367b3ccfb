#pragma once

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Adapts the limiters of the output at outputAddress to a new limiter type.
void adaptOutputToLimiterType(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, int limiterType);
bool limiterTypeConsistent(const Pxa::DPreset &preset, int output);

} // namespace Pxl
