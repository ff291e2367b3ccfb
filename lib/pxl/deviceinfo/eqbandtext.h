#pragma once

#include <QString>

#include "pxa/tree/eqband.h"

namespace Pxl {

// One EQ band as a line of text: the type abbreviation in four characters
// (none for an unknown type), the on/off state, then frequency, gain and
// quality, e.g. "Bell  (on): f=1000.0Hz, g=-3.0dB, q=0.71".
QString eqBandText(const Pxa::EqBand &band);

} // namespace Pxl
