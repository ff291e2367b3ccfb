#include "pxl/rules/limiterrules.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

void adaptOutputToLimiterType(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, int limiterType)
{
}

bool limiterTypeConsistent(const Pxa::DPreset &preset, int output)
{
    return false;
}

} // namespace Pxl
