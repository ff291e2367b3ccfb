#include "pxa/dsp/filter.h"

#include <armadillo>

namespace Pxa {

Filter::~Filter() = default;

arma::cx_fvec Filter::responseOnGrid() const
{
    return responseOnGrid(m_grid);
}

void Filter::multiplyByResponseOnSteps(double angularStep, std::size_t count, std::complex<double> *values) const
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] *= response(double(i) * angularStep);
}

bool Filter::appendBiquadSections(std::vector<const BiquadFilter *> &) const
{
    return false;
}

arma::cx_fvec Filter::responseOnGrid(const FrequencyGrid &grid) const
{
    arma::cx_fvec out(grid.pointCount);
    for (arma::uword i = 0; i < out.n_elem; ++i) {
        const std::complex<double> h = response(double(i) * grid.angularStep);
        out[i] = std::complex<float>(float(h.real()), float(h.imag()));
    }
    return out;
}

} // namespace Pxa
