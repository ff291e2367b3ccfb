#pragma once

#include "pxa/dsp/filter.h"

#include <vector>

namespace Pxa {

// Filters in parallel: the sum of the members' responses (0 when empty); the
// delay is the smallest member delay (the largest double when empty).
class ParallelFilter : public Filter
{
public:
    explicit ParallelFilter(const FrequencyGrid &grid = FrequencyGrid::standard()) : Filter(grid) {}

    std::complex<double> response(double omega) const override;
    double delay() const override;

    void append(FilterPtr filter);
    const std::vector<FilterPtr> &filters() const { return m_filters; }

private:
    std::vector<FilterPtr> m_filters;
};

} // namespace Pxa
