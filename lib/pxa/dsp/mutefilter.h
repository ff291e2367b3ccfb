#pragma once

#include "pxa/dsp/filter.h"

namespace Pxa {

// Silence at every frequency.
class MuteFilter : public Filter
{
public:
    explicit MuteFilter(const FrequencyGrid &grid = FrequencyGrid::standard()) : Filter(grid) {}
    std::complex<double> response(double) const override { return {0.0, 0.0}; }
};

} // namespace Pxa
