#include "pxl/rules/xoverrules.h"

#include "pxa/preset/dpreset.h"
#include "pxl/rules/developerpresetdescription.h"

namespace Pxl {

bool xoverTypeConsistent(const Pxa::DPreset &preset)
{
    return false;
}

int irWindowingOf(const Pxa::TreeItem *crossoverFir, int childIndex)
{
    return 0;
}

void resetFirAlgorithm(Pxa::DPreset &preset, int output, bool forced)
{
}

void resetComputedFirAlgorithms(Pxa::DPreset &preset)
{
}

bool invalidatesFir(const Pxa::TIAddr &address)
{
    return false;
}

void DeveloperPresetDescription::adaptToXoverType(Pxa::DPreset &preset, int xoverType)
{
}

} // namespace Pxl
