#pragma once

#include "pxa/dsp/filter.h"

namespace Pxa {

// gain * e^(j (phase - omega * delay)).
class GainDelayPhaseFilter : public Filter
{
public:
    explicit GainDelayPhaseFilter(double delay = 0.0, double gain = 1.0, double phase = 0.0,
                                  const FrequencyGrid &grid = FrequencyGrid::standard());

    std::complex<double> response(double omega) const override;
    double delay() const override { return m_delay; }

    double gain() const { return m_gain; }
    double phase() const { return m_phase; }
    void setDelay(double seconds) { m_delay = seconds; }
    void setGain(double gain) { m_gain = gain; }
    void setPhase(double radians) { m_phase = radians; }

private:
    double m_delay;
    double m_gain;
    double m_phase;
};

} // namespace Pxa
