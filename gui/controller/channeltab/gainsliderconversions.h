#pragma once

namespace TarnixCon {

// Gain faders run in integer tenths of a dB.
// The slider position of a gain: tenths of a dB truncated toward zero
// (-12.34 dB gives -123).
int gainToSliderValue(double gainDb);
// The gain of a slider position: -125 gives -12.5 dB.
double sliderValueToGain(int sliderValue);

} // namespace TarnixCon
