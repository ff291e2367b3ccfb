#pragma once

#include "pxa/dsp/filter.h"

namespace Pxa {

// Passes the signal unchanged.
class BypassFilter : public Filter
{
public:
    explicit BypassFilter(const FrequencyGrid &grid = FrequencyGrid::standard()) : Filter(grid) {}
    std::complex<double> response(double) const override { return {1.0, 0.0}; }
};

} // namespace Pxa
