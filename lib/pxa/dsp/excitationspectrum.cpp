#include "dsp/excitationspectrum.h"

#include <cmath>

namespace Pxa {

ExcitationSpectrum::ExcitationSpectrum(const arma::cx_fvec &values, const FrequencyGrid &grid)
    : m_values(values), m_grid(grid)
{
    for (const std::complex<float> &v : m_values) {
        const float m = std::hypot(v.real(), v.imag());
        const float sq = m * m;
        m_energy += double(sq);
    }
}

} // namespace Pxa
