#include "pxa/presetfilters/channelcrossovertarget.h"

#include "pxa/presetfilters/treefilters.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace Pxa {

ChannelCrossoverTarget::ChannelCrossoverTarget(DPreset *preset, const TIAddr &address)
    : m_preset(preset), m_channelAddress(address), m_ownFilter(channelFilterOf(preset, address))
{
}

void ChannelCrossoverTarget::setUpperPartner(const TIAddr &partnerAddress, double weight)
{
    if (!m_preset)
        throw std::logic_error("ChannelCrossoverTarget: the preset is gone");
    const double fs = sampleRateOf(m_preset);
    m_upperFilter = channelFilterOf(m_preset, partnerAddress);
    m_upperTarget = crossoverFilterOf(m_preset->item(m_channelAddress), m_preset->item(partnerAddress), fs);
    m_upperWeight = weight;
}

void ChannelCrossoverTarget::setLowerPartner(const TIAddr &partnerAddress, double weight)
{
    if (!m_preset)
        throw std::logic_error("ChannelCrossoverTarget: the preset is gone");
    const double fs = sampleRateOf(m_preset);
    m_lowerFilter = channelFilterOf(m_preset, partnerAddress);
    m_lowerTarget = crossoverFilterOf(m_preset->item(partnerAddress), m_preset->item(m_channelAddress), fs);
    m_lowerWeight = weight;
}

namespace {

std::complex<double> pulledTowardsTarget(std::complex<double> h, std::complex<double> partner,
                                         std::complex<double> target, double weight)
{
    const double r = std::abs(partner);
    const double t = std::abs(target);
    const double c = (t - (std::abs(h) + r)) * weight;
    return h + c * std::exp(std::complex<double>(0.0, std::atan2(h.imag(), h.real())));
}

// The filter's response at i * angularStep for i < count.
std::vector<std::complex<double>> filterResponseOnSteps(const Filter &filter, double angularStep, std::size_t count)
{
    std::vector<std::complex<double>> values(count, std::complex<double>(1.0, 0.0));
    filter.multiplyByResponseOnSteps(angularStep, count, values.data());
    return values;
}

} // namespace

std::complex<double> ChannelCrossoverTarget::response(double omega) const
{
    std::complex<double> h = m_ownFilter->response(omega);
    if (m_lowerFilter)
        h = pulledTowardsTarget(h, m_lowerFilter->response(omega), m_lowerTarget->response(omega), m_lowerWeight);
    if (m_upperFilter)
        h = pulledTowardsTarget(h, m_upperFilter->response(omega), m_upperTarget->response(omega), m_upperWeight);
    if (std::isnan(h.real()))
        return {0.0, 0.0};
    return h;
}

void ChannelCrossoverTarget::responseOnSteps(double angularStep, std::size_t count, std::complex<double> *out) const
{
    std::fill_n(out, count, std::complex<double>(1.0, 0.0));
    m_ownFilter->multiplyByResponseOnSteps(angularStep, count, out);
    const auto pull = [&](const FilterPtr &partner, const FilterPtr &target, double weight) {
        const std::vector<std::complex<double>> r = filterResponseOnSteps(*partner, angularStep, count);
        const std::vector<std::complex<double>> t = filterResponseOnSteps(*target, angularStep, count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = pulledTowardsTarget(out[i], r[i], t[i], weight);
    };
    if (m_lowerFilter)
        pull(m_lowerFilter, m_lowerTarget, m_lowerWeight);
    if (m_upperFilter)
        pull(m_upperFilter, m_upperTarget, m_upperWeight);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(out[i].real()))
            out[i] = {0.0, 0.0};
    }
}

} // namespace Pxa
