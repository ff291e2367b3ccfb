#pragma once

#include "pxa/dsp/armaforward.h"
#include "pxa/dsp/frequencygrid.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace Pxa {

class BiquadFilter;

// An acoustic filter: a complex transfer value at any angular frequency (rad/s).
// Filters are built once and then evaluated read-only, possibly from several
// threads at once; response() allocates nothing and has no side effects.
class Filter
{
public:
    explicit Filter(const FrequencyGrid &grid = FrequencyGrid::standard()) : m_grid(grid) {}
    virtual ~Filter();

    virtual std::complex<double> response(double omega) const = 0;
    // The response at i * angularStep for every point of the filter's grid.
    virtual arma::cx_fvec responseOnGrid() const;
    // The filter's pure delay in seconds.
    virtual double delay() const { return 0.0; }
    // Multiplies values[i] by the response at i * angularStep for every
    // i < count: what response() gives there, to within rounding. The default
    // asks response() point by point; biquads and chains of them rotate the
    // unit-circle point from bin to bin instead of a sine and cosine per bin.
    virtual void multiplyByResponseOnSteps(double angularStep, std::size_t count,
                                           std::complex<double> *values) const;
    // Appends the biquad sections whose product in order is this filter's
    // response and returns true; a filter that is no such product appends
    // nothing and returns false (the default).
    virtual bool appendBiquadSections(std::vector<const BiquadFilter *> &sections) const;

    // The response sampled on another grid; the filter's own grid is not used.
    arma::cx_fvec responseOnGrid(const FrequencyGrid &grid) const;
    double magnitude(double omega) const { return std::abs(response(omega)); }

    const FrequencyGrid &grid() const { return m_grid; }

protected:
    FrequencyGrid m_grid;
};

using FilterPtr = std::shared_ptr<Filter>;

} // namespace Pxa
