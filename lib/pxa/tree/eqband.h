#pragma once

namespace Pxa {

// One EQ band as a plain record.
struct EqBand
{
    double frequency = 0.0; // Hz
    int eqType = 0;         // 0..10, index into the "eqtype" value list
    double quality = 0.0;
    double gain = 0.0;      // dB
    bool active = false;
};

} // namespace Pxa
