#include "pxa/acoustics/bandlimiter.h"

#include <armadillo>

#include <complex>

namespace Pxa {

BandLimiter::KeptPower::KeptPower(const KeptPower &other)
{
    *this = other;
}

BandLimiter::KeptPower &BandLimiter::KeptPower::operator=(const KeptPower &other)
{
    if (this == &other)
        return *this;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_filter = other.m_filter;
    m_points = other.m_points;
    m_step = other.m_step;
    m_power = other.m_power;
    return *this;
}

std::shared_ptr<const std::vector<float>> BandLimiter::KeptPower::of(const FilterPtr &filter,
                                                                      const FrequencyGrid &grid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The response on a grid depends on its points alone (Filter::responseOnGrid).
    if (m_power && m_filter == filter && m_points == grid.pointCount && m_step == grid.angularStep)
        return m_power;
    const arma::cx_fvec response = filter->responseOnGrid(grid);
    auto power = std::make_shared<std::vector<float>>(response.n_elem);
    for (arma::uword k = 0; k < response.n_elem; ++k)
        (*power)[k] = std::norm(response[k]);
    m_filter = filter;
    m_points = grid.pointCount;
    m_step = grid.angularStep;
    m_power = std::move(power);
    ++m_computations;
    return m_power;
}

int BandLimiter::KeptPower::computations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_computations;
}

} // namespace Pxa
