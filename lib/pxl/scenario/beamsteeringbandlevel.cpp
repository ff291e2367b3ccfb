/*
 * Converts a band's frequencies to rad/s and fetches the radiator factors once, so that each level
 * query only evaluates pressures and averages them.
 */
#include "pxl/scenario/beamsteeringbandlevel.h"

#include <cmath>

#include "pxa/acoustics/audiosystem.h"
#include "pxl/scenario/beamsteeringarray.h"

namespace Pxl {

BeamsteeringBandLevel::BeamsteeringBandLevel(std::shared_ptr<const BeamsteeringArray> array,
                                             const QVector<double> &frequencies)
    : m_array(std::move(array))
{
    m_omegas.reserve(size_t(frequencies.size()));
    for (double f : frequencies)
        m_omegas.push_back(2.0 * M_PI * f);
    if (m_array)
        m_factors = m_array->radiatorFactors(m_omegas);
}

double BeamsteeringBandLevel::levelAt(const Pxa::Point &point) const
{
    const size_t n = m_omegas.size();
    if (!m_array || n == 0)
        return Pxa::AudioSystem::levelOf(0.0);
    // Scratch local to the call keeps concurrent queries apart; up to 64 frequencies need no
    // allocation.
    double stack[64];
    std::vector<double> heap;
    double *powers = stack;
    if (n > 64) {
        heap.resize(n);
        powers = heap.data();
    }
    m_array->meanSquarePressures(m_omegas, m_factors, point, powers);
    // A single frequency has no span, so the mean below would be 0 / 0.
    if (n == 1)
        return Pxa::AudioSystem::levelOf(powers[0]);
    double sum = 0.0;
    // Halving waits until the return: omegas 1, 2, 4 with powers 2, 4, 6 sum to 6 + 20 = 26, and
    // 0.5 * 26 / 3 is about 4.33.
    for (size_t k = 0; k + 1 < n; ++k)
        sum += (m_omegas[k + 1] - m_omegas[k]) * (powers[k] + powers[k + 1]);
    return Pxa::AudioSystem::levelOf(0.5 * sum / (m_omegas[n - 1] - m_omegas[0]));
}

} // namespace Pxl
