#pragma once

#include "pxa/dsp/biquadparam.h"
#include "pxa/dsp/filter.h"

namespace Pxa {

// One EQ or crossover section as the devices compute it: an analog prototype
// mapped by the bilinear transform with prewarping to the grid's sample rate,
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). Immutable.
class BiquadFilter : public Filter
{
public:
    struct Coefficients
    {
        double a1 = 0.0;
        double a2 = 0.0;
        double b0 = 1.0;
        double b1 = 0.0;
        double b2 = 0.0;
    };

    // Both throw std::runtime_error("Illegal Biquad Type") for a type outside 0 .. 10.
    BiquadFilter(const BiquadParam &param, const FrequencyGrid &grid = FrequencyGrid::standard());
    BiquadFilter(double frequency, int type, double q, double gain,
                 const FrequencyGrid &grid = FrequencyGrid::standard());

    // The same as the constructor, as an owned filter.
    static std::unique_ptr<BiquadFilter> BiquadFilterFromValues(double frequency, int type, double q, double gain,
                                                                const FrequencyGrid &grid);

    // The coefficient design by itself (frequency in Hz, gain in dB).
    static Coefficients design(int type, double frequency, double gain, double q, double sampleRate);

    std::complex<double> response(double omega) const override;
    // The response at x = omega / sampleRate from c1 = cos(x) and s1 = sin(x),
    // bit for bit what response() gives: callers that evaluate many sections
    // at the same points compute the sines once.
    std::complex<double> responseAtUnit(double c1, double s1) const;
    // The same for a section's coefficients.
    static std::complex<double> responseAtUnit(const Coefficients &coefficients, double c1, double s1);
    void multiplyByResponseOnSteps(double angularStep, std::size_t count,
                                   std::complex<double> *values) const override;
    bool appendBiquadSections(std::vector<const BiquadFilter *> &sections) const override;
    // Multiplies values[i] by the product of the sections' responses at i *
    // angularStep, as the sections' own calls would to within rounding;
    // consecutive sections of one sample rate are evaluated together.
    static void multiplySectionsOnSteps(const std::vector<const BiquadFilter *> &sections, double angularStep,
                                        std::size_t count, std::complex<double> *values);

    double frequency() const { return m_frequency; }
    int type() const { return m_type; }
    double q() const { return m_q; }
    double gain() const { return m_gain; }
    BiquadParam param() const { return {m_frequency, m_type, m_q, m_gain}; }
    const Coefficients &coefficients() const { return m_c; }

private:
    Coefficients m_c;
    double m_frequency;
    int32_t m_type;
    double m_q;
    double m_gain;
};

} // namespace Pxa
