#pragma once

#include "pxa/dsp/filter.h"

#include <vector>

namespace Pxa {

// Filters in series: the product of the members' responses (1 when empty), the
// sum of their delays. Members are shared, never copied.
class SerialFilter : public Filter
{
public:
    explicit SerialFilter(const FrequencyGrid &grid = FrequencyGrid::standard()) : Filter(grid) {}

    std::complex<double> response(double omega) const override;
    double delay() const override;
    // Members made of biquads, one after another, are evaluated together.
    void multiplyByResponseOnSteps(double angularStep, std::size_t count,
                                   std::complex<double> *values) const override;
    bool appendBiquadSections(std::vector<const BiquadFilter *> &sections) const override;

    // Appends a member and returns its index.
    int append(FilterPtr filter);
    // Replaces member index; an index beyond the chain throws std::out_of_range.
    void replace(int index, FilterPtr filter);
    const std::vector<FilterPtr> &filters() const { return m_filters; }

private:
    std::vector<FilterPtr> m_filters;
};

} // namespace Pxa
