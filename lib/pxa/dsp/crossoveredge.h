#pragma once

#include <cstdint>

namespace Pxa {

// One edge of a channel's crossover: edge 0 is the high-pass side, edge 1 the
// low-pass side.
struct CrossoverEdge
{
    bool enabled = false;
    double frequency = 1000.0; // Hz
    int32_t characteristic = 2;
    int32_t order = 0;
};

} // namespace Pxa
