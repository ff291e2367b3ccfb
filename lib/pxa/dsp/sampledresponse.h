#pragma once

#include "pxa/dsp/frequencygrid.h"

#include <armadillo>

namespace Pxa {

// A response sampled on a frequency grid, point 0 at 0 Hz. The empty record has
// no values and the grid of 48 kHz with 0 points, whose step spans 2^32 - 1
// intervals (tiny and finite; nothing is sampled on it).
struct SampledResponse
{
    arma::cx_fvec values;
    FrequencyGrid grid = FrequencyGrid{48000.0, 0u, 48000.0 * M_PI / 4294967295.0, 0.0};
};

} // namespace Pxa
