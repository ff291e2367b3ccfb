#include "pxa/dsp/excitationspectrumfilter.h"

#include <cmath>
#include <stdexcept>

namespace Pxa {

std::complex<double> ExcitationSpectrumFilter::response(double omega) const
{
    if (!m_spectrum)
        return {1.0, 0.0};
    const double idx = std::round(omega / m_spectrum->grid().angularStep);
    const arma::cx_fvec &v = m_spectrum->values();
    if (!(idx >= 0.0) || idx >= double(v.n_elem))
        throw std::out_of_range("ExcitationSpectrumFilter: frequency outside the spectrum");
    const std::complex<float> s = v[arma::uword(idx)];
    return std::complex<double>(s.real(), s.imag()) * m_gain;
}

void ExcitationSpectrumFilter::setSpectrum(std::shared_ptr<const ExcitationSpectrum> spectrum)
{
    const double user = m_gain / m_normalisation;
    if (!spectrum) {
        m_normalisation = 1.0;
    } else {
        const double ns = spectrum->grid().pointCount;
        const double nf = m_grid.pointCount;
        m_normalisation = std::sqrt(ns / (nf * spectrum->energy()));
    }
    m_gain = user * m_normalisation;
    m_spectrum = std::move(spectrum);
}

} // namespace Pxa
