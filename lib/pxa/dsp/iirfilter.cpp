#include "pxa/dsp/iirfilter.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Pxa {

namespace {

// Bessel sections (a, b), normalised to -3 dB at the corner, orders 1 to 10.
const double kBessel[][2] = {
    {1.0, 0},
    {1.3617, 0.618},
    {0.756, 0}, {0.9996, 0.4772},
    {1.3397, 0.4889}, {0.7743, 0.389},
    {0.6656, 0}, {1.1402, 0.4128}, {0.6216, 0.3245},
    {1.2217, 0.3887}, {0.9686, 0.3505}, {0.5131, 0.2756},
    {0.5937, 0}, {1.0944, 0.3395}, {0.8304, 0.3011}, {0.4332, 0.2381},
    {1.1112, 0.3162}, {0.9754, 0.2979}, {0.7202, 0.2621}, {0.3728, 0.2087},
    {0.5386, 0}, {1.0244, 0.2834}, {0.871, 0.2636}, {0.632, 0.2311}, {0.3257, 0.1854},
    {1.0215, 0.265}, {0.9393, 0.2549}, {0.7815, 0.2351}, {0.5604, 0.2059}, {0.2883, 0.1665},
};
// First section of each order 0 .. 10 in kBessel.
const int kBesselStart[] = {0, 0, 1, 2, 4, 6, 9, 12, 16, 20, 25};
const int kBesselMaxOrder = 10;

} // namespace

std::vector<std::pair<double, double>> IirFilter::prototypeSections(int characteristic, int order)
{
    std::vector<std::pair<double, double>> s;
    if (order < 1)
        return s; // no section: a unit response, whatever the characteristic
    if (characteristic < Critical || characteristic > LinkwitzRiley)
        throw std::runtime_error("Logical error: Unknown filter type!");
    if (characteristic == Bessel && order > kBesselMaxOrder)
        throw std::invalid_argument("IirFilter: Bessel filters are defined for orders 1 to 10, not "
                                    + std::to_string(order));
    if (characteristic == LinkwitzRiley && order % 2)
        throw std::invalid_argument("IirFilter: Linkwitz-Riley filters need an even order, not "
                                    + std::to_string(order));

    const int n = order;
    const int count = (n + 1) / 2;
    s.reserve(size_t(count));
    for (int i = 1; i <= count; ++i) {
        switch (characteristic) {
        case Critical: {
            const double c = std::sqrt(std::pow(2.0, 1.0 / n) - 1.0);
            if (n % 2 && i == 1)
                s.emplace_back(c, 0.0);
            else
                s.emplace_back(2.0 * c, c * c);
            break;
        }
        case Bessel: {
            const double *sec = kBessel[kBesselStart[n] + i - 1];
            s.emplace_back(sec[0], sec[1]);
            break;
        }
        case Butterworth:
            if (n % 2)
                s.emplace_back(i == 1 ? 1.0 : 2.0 * std::cos((i - 1) * M_PI / n), i == 1 ? 0.0 : 1.0);
            else
                s.emplace_back(2.0 * std::cos((2 * i - 1) * M_PI / (2.0 * n)), 1.0);
            break;
        case LinkwitzRiley:
            if (n % 4 == 0) {
                const int j = i > n / 4 ? i - n / 4 : i;
                s.emplace_back(2.0 * std::cos((2 * j - 1) * M_PI / n), 1.0);
            } else if (i == 1) {
                s.emplace_back(2.0, 1.0);
            } else {
                const int j = i > (n + 2) / 4 ? i - n / 4 : i;
                s.emplace_back(2.0 * std::cos((2 * j - 2) * M_PI / n), 1.0);
            }
            break;
        }
    }
    return s;
}

IirFilter::IirFilter(double frequency, int highPass, int characteristic, int order,
                     const FrequencyGrid &grid)
    : Filter(grid),
      m_frequency(frequency),
      m_highPass(highPass),
      m_characteristic(characteristic),
      m_order(order)
{
    const double fs = grid.sampleRate;
    const double w = M_PI * frequency / fs;
    for (const auto &[a, b] : prototypeSections(characteristic, order)) {
        double k, q;
        if (a > 0 && b > 0) {
            k = std::sqrt(b);
            q = std::sqrt(b) / a;
        } else {
            k = a;
            q = 0.0;
        }
        const double fi = highPass ? fs / M_PI * std::atan(k * std::tan(w))
                                   : fs / M_PI * std::atan(std::tan(w) / k);
        const bool second = b != 0.0;
        const int type = highPass ? (second ? HighPass12 : HighPass6) : (second ? LowPass12 : LowPass6);
        m_sections.emplace_back(fi, type, q, 0.0, grid);
    }
}

std::complex<double> IirFilter::response(double omega) const
{
    std::complex<double> h(1.0, 0.0);
    for (const BiquadFilter &s : m_sections)
        h *= s.response(omega);
    return h;
}

void IirFilter::multiplyByResponseOnSteps(double angularStep, std::size_t count, std::complex<double> *values) const
{
    std::vector<const BiquadFilter *> sections;
    appendBiquadSections(sections);
    BiquadFilter::multiplySectionsOnSteps(sections, angularStep, count, values);
}

bool IirFilter::appendBiquadSections(std::vector<const BiquadFilter *> &sections) const
{
    for (const BiquadFilter &s : m_sections)
        sections.push_back(&s);
    return true;
}

} // namespace Pxa
