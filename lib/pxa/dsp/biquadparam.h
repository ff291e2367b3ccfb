#pragma once

#include <cstdint>

namespace Pxa {

// The EQ band kinds (values 0 to 10).
enum Eqtype : int32_t {
    LowPass6 = 0,
    LowPass12 = 1,
    HighPass6 = 2,
    HighPass12 = 3,
    Bell = 4,
    LowShelf6 = 5,
    LowShelf12 = 6,
    HighShelf6 = 7,
    HighShelf12 = 8,
    Allpass6 = 9,
    Allpass12 = 10,
};

// One EQ band's settings.
struct BiquadParam
{
    double freq = 1000.0; // Hz
    int32_t type = Bell;
    double q = 1.0;
    double gain = 0.0; // dB
};

} // namespace Pxa
