#include "pxa/presetfilters/channelcrossovertarget.h"

#include "pxa/presetfilters/treefilters.h"

#include <cmath>
#include <stdexcept>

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

std::complex<double> pullTowardsTarget(std::complex<double> h, const Filter &partner, const Filter &target,
                                       double weight, double omega)
{
    const double r = std::abs(partner.response(omega));
    const double t = std::abs(target.response(omega));
    const double c = (t - (std::abs(h) + r)) * weight;
    return h + c * std::exp(std::complex<double>(0.0, std::atan2(h.imag(), h.real())));
}

} // namespace

std::complex<double> ChannelCrossoverTarget::response(double omega) const
{
    std::complex<double> h = m_ownFilter->response(omega);
    if (m_lowerFilter)
        h = pullTowardsTarget(h, *m_lowerFilter, *m_lowerTarget, m_lowerWeight, omega);
    if (m_upperFilter)
        h = pullTowardsTarget(h, *m_upperFilter, *m_upperTarget, m_upperWeight, omega);
    if (std::isnan(h.real()))
        return {0.0, 0.0};
    return h;
}

} // namespace Pxa
