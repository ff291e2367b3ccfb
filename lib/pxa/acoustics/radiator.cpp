#include "pxa/acoustics/radiator.h"

#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/dsp/fractionaloctavebands.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <complex>

namespace Pxa {

Radiator::Radiator() : m_environment(std::make_shared<RadiatorEnvironment>(20.0)) {}

Radiator::~Radiator() = default;

std::optional<double> Radiator::derivedHeadroomDb(const Filter &) const
{
    return std::nullopt;
}

Responses Radiator::bandResponses(const FractionalOctaveBands &bands, const Point &local) const
{
    return responses(bands.frequencies, local);
}

void Radiator::environmentChanged(const std::shared_ptr<RadiatorEnvironment> &) {}

Responses Radiator::responsesAt(const std::vector<double> &omegas, const Point &point) const
{
    return responses(omegas, m_placement.toLocal(point));
}

Responses Radiator::bandResponsesAt(const FractionalOctaveBands &bands, const Point &point) const
{
    return bandResponses(bands, m_placement.toLocal(point));
}

void Radiator::setEnvironment(std::shared_ptr<RadiatorEnvironment> environment)
{
    m_environment = std::move(environment);
    environmentChanged(m_environment);
}

std::optional<double> Radiator::headroomDb(const Filter &excitation) const
{
    if (!m_ratedVoltageSquared)
        return derivedHeadroomDb(excitation);
    const arma::cx_fvec x = excitation.responseOnGrid();
    const FrequencyGrid &grid = excitation.grid();
    const arma::uword n = std::min<arma::uword>(grid.pointCount, x.n_elem);
    double sum = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        const std::complex<double> h = m_filter ? m_filter->response(double(i) * grid.angularStep)
                                                : std::complex<double>(1.0, 0.0);
        sum += std::norm(std::complex<double>(x[i]) * h);
    }
    return 20.0 * std::log10(*m_ratedVoltageSquared / sum) * 0.5;
}

} // namespace Pxa
