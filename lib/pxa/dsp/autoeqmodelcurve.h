#pragma once

#include <armadillo>

#include <cstddef>

#include "pxa/dsp/autoeqconfig.h"
#include "pxa/dsp/frequencygrid.h"

namespace Pxa {

// The gain an auto-EQ is to realise so that the source curve (magnitudes,
// one per grid point) follows the target: the source's mean magnitude over
// 750 Hz up to below 1500 Hz divided by the fractional-octave smoothed
// source, times the magnitude of the target response, limited to the
// maximum boost. Non-finite magnitudes count as 0; a point whose smoothed
// magnitude is 0 asks for the maximum boost (0 when the mid band is silent
// too). An empty source gives an empty curve. Throws what the target
// response throws for parameters it cannot be built from.
arma::vec autoEqModelCurve(const AutoEqConfig &config, const arma::fvec &sourceCurve, const FrequencyGrid &grid);

// The same over n source values into out (n values). It runs in the GUI
// thread after every parameter change: its scratch space is kept per thread.
void autoEqModelCurveInto(const AutoEqConfig &config, const float *sourceCurve, std::size_t n,
                          const FrequencyGrid &grid, double *out);

} // namespace Pxa
