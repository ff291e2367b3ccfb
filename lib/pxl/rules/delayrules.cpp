#include "pxl/rules/delayrules.h"

#include "pxa/preset/dpreset.h"
#include "pxl/rules/developerpresetdescription.h"

namespace Pxl {

OutputTiming outputTiming(const Pxa::DPreset &preset, int output)
{
    return {};
}

void applyAutoPreDelay(Pxa::DPreset &preset, int output)
{
}

bool affectsAllPreDelays(const Pxa::TIAddr &address)
{
    return false;
}

void updateDelaySum(Pxa::DPreset &preset, int output)
{
}

void rescaleDelaysForSampleRate(Pxa::DPreset &preset, double ratio)
{
}

QPair<double, double> DeveloperPresetDescription::targetDelayRange(const Pxa::DPreset &preset, int output) const
{
    return {};
}

} // namespace Pxl
