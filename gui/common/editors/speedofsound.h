#pragma once

#include <cmath>

namespace PxaGui {

// The speed of sound in air in m/s at the temperature in °C.
inline double speedOfSound(double celsius)
{
    return 331.3 * std::sqrt(1.0 + celsius / 273.15);
}

// One foot in metres.
constexpr double metresPerFoot = 0.3048;

} // namespace PxaGui
