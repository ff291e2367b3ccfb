#pragma once

#include "pxa/dsp/autoeqconfig.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/serialfilter.h"

namespace Pxa {

// The desired response of an auto-EQ: high-pass (low cut-off) times low-pass
// (high cut-off) times the active EQ bands times a constant slope in dB per
// octave that is 0 dB at 1 kHz.
class TargetResponse : public Filter
{
public:
    explicit TargetResponse(const AutoEqConfig &config,
                            const FrequencyGrid &grid = FrequencyGrid::standard());

    // 0 when the result's real part is not a number.
    std::complex<double> response(double omega) const override;

    const IirFilter &highPass() const { return m_highPass; }
    const IirFilter &lowPass() const { return m_lowPass; }
    const SerialFilter &eqChain() const { return m_chain; }
    double slopeExponent() const { return m_exponent; }

private:
    IirFilter m_highPass;
    IirFilter m_lowPass;
    SerialFilter m_chain;
    double m_exponent;
    double m_scale;
};

} // namespace Pxa
