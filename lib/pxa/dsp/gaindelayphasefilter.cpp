#include "pxa/dsp/gaindelayphasefilter.h"

namespace Pxa {

GainDelayPhaseFilter::GainDelayPhaseFilter(double delay, double gain, double phase,
                                           const FrequencyGrid &grid)
    : Filter(grid), m_delay(delay), m_gain(gain), m_phase(phase)
{
}

std::complex<double> GainDelayPhaseFilter::response(double omega) const
{
    return std::polar(m_gain, m_phase - omega * m_delay);
}

} // namespace Pxa
