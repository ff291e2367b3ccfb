#include "pxa/dsp/targetresponse.h"

#include <cmath>

namespace Pxa {

TargetResponse::TargetResponse(const AutoEqConfig &config, const FrequencyGrid &grid)
    : Filter(grid),
      m_highPass(config.lowCutOffFreq, 1, config.lowCutOffFilterChar, config.lowCutOffOrder, grid),
      m_lowPass(config.highCutOffFreq, 0, config.highCutOffFilterChar, config.highCutOffOrder, grid),
      m_chain(grid),
      m_exponent(config.slopeDbOctave / (20.0 * std::log10(2.0))),
      m_scale(std::pow(2.0 * M_PI * 1000.0, -m_exponent))
{
    for (const auto &band : config.biquads) {
        if (band.second)
            m_chain.append(std::make_shared<BiquadFilter>(band.first, grid));
    }
}

std::complex<double> TargetResponse::response(double omega) const
{
    const std::complex<double> h = m_highPass.response(omega) * m_lowPass.response(omega)
        * m_chain.response(omega) * (std::pow(omega, m_exponent) * m_scale);
    if (std::isnan(h.real()))
        return {0.0, 0.0};
    return h;
}

} // namespace Pxa
