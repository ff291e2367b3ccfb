#pragma once

#include <armadillo>
#include <cstdint>

namespace Pxa {

// Settings of a crossover FIR design as a preset's "crossover-fir" node holds them.
struct FirDesignParameters
{
    double smoothingOctFraction = 3.0;
    double targetDelay = -1.0; // seconds; negative: not set
    double targetSpl = 0.0;
    int32_t taps = 1024;
    bool equalizeMeasurement = true;
    bool lowPassOnly = false;
    bool irWindowing = true;
    arma::fvec window; // empty: the design's own window
    bool useOptimizer = false;
};

} // namespace Pxa
