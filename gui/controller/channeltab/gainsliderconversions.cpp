/*
 * Converts dB to fader positions and back; -12.34 dB returns as -12.3.
 */
#include "controller/channeltab/gainsliderconversions.h"

#include <cmath>

namespace TarnixCon {

int gainToSliderValue(double gainDb)
{
    return int(std::trunc(gainDb * 10.0));
}

double sliderValueToGain(int sliderValue)
{
    return sliderValue / 10.0;
}

} // namespace TarnixCon
