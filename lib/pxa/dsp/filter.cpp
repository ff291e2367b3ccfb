#include "pxa/dsp/filter.h"

namespace Pxa {

Filter::~Filter() = default;

arma::cx_fvec Filter::responseOnGrid() const
{
    return responseOnGrid(m_grid);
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
