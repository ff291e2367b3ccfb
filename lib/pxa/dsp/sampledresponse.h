#pragma once

#include "pxa/dsp/frequencygrid.h"

#include <armadillo>

namespace Pxa {

// A response sampled on a frequency grid, point 0 at 0 Hz. The empty record has
// no values and the grid of 48 kHz with 0 points.
struct SampledResponse
{
    arma::cx_fvec values;
    FrequencyGrid grid = FrequencyGrid::withPoints(48000.0, 0u);
};

} // namespace Pxa
