#include "pxl/deviceinfo/delayunits.h"

#include <cmath>

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/tiaddr.h"

namespace Pxl {

double speedOfSoundAt20C()
{
    // 331.3 m/s at 0 °C, scaled by the root of the absolute temperature ratio.
    static const double c = 331.3 * std::sqrt(1.0732198425773385);
    return c;
}

double presetSampleRate(const Pxa::DPreset *preset)
{
    return Pxa::sampleRateOf(preset);
}

DelayInSeconds delayInSeconds(const Pxa::DPreset &preset, const Pxa::TIAddr &address, int unit)
{
    const double v = preset.value(address).toDouble();
    const double c = speedOfSoundAt20C();
    DelayInSeconds result;
    result.sampleRate = presetSampleRate(&preset);
    switch (unit) {
    case DelaySeconds:
        result.seconds = v;
        break;
    case DelayMilliseconds:
        result.seconds = v / 1000.0;
        break;
    case DelayMetres:
        result.seconds = v / c;
        break;
    case DelayFeet:
        result.seconds = v * 0.3048 / c;
        break;
    case DelaySamples:
        result.seconds = v / result.sampleRate;
        break;
    case DelayMillimetres:
        result.seconds = v / (c * 1000.0);
        break;
    default:
        result.seconds = 0.0;
        break;
    }
    return result;
}

} // namespace Pxl
