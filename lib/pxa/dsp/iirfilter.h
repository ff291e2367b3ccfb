#pragma once

#include "pxa/dsp/biquadfilter.h"

#include <utility>
#include <vector>

namespace Pxa {

// A crossover high-pass or low-pass of a DSP channel: a cascade of biquad
// sections built from the characteristic (0 critical, 1 Bessel, 2 Butterworth,
// 3 Linkwitz-Riley), the order and the corner frequency.
class IirFilter : public Filter
{
public:
    enum Characteristic { Critical = 0, Bessel = 1, Butterworth = 2, LinkwitzRiley = 3 };

    // An order below 1 gives no section (response 1). Otherwise an unknown
    // characteristic throws std::runtime_error("Logical error: Unknown filter
    // type!") and an order that the characteristic does not define (Bessel
    // above 10, odd Linkwitz-Riley) throws std::invalid_argument.
    IirFilter(double frequency, int highPass, int characteristic, int order,
              const FrequencyGrid &grid = FrequencyGrid::standard());

    // The normalised analog low-pass sections 1 / (1 + a s + b s^2) as (a, b);
    // b = 0 marks a first-order section. Same failures as the constructor.
    static std::vector<std::pair<double, double>> prototypeSections(int characteristic, int order);

    std::complex<double> response(double omega) const override;
    void multiplyByResponseOnSteps(double angularStep, std::size_t count,
                                   std::complex<double> *values) const override;
    bool appendBiquadSections(std::vector<const BiquadFilter *> &sections) const override;

    double frequency() const { return m_frequency; }
    int highPass() const { return m_highPass; }
    int characteristic() const { return m_characteristic; }
    int order() const { return m_order; }
    const std::vector<BiquadFilter> &sections() const { return m_sections; }

private:
    double m_frequency;
    int m_highPass;
    int m_characteristic;
    int m_order;
    std::vector<BiquadFilter> m_sections;
};

} // namespace Pxa
