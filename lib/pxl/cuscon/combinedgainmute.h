#pragma once

namespace Pxl {
namespace Cus {

// What the custom controllers add to one parameter: their mute and their
// gain in dB.
struct CombinedGainMute
{
    bool mute = false;
    double gain = 0.0;
};

} // namespace Cus
} // namespace Pxl
