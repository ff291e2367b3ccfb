/*
 * Designs first- and second-order digital sections from analog prototypes and evaluates their
 * frequency response. A constructor runs design() once and keeps the coefficients with the
 * settings they came from; later evaluations read only those coefficients and the grid's sample
 * rate. A single point goes through responseAtUnit, while a row of evenly spaced points goes
 * through multiplySectionsOnSteps, which hands whole blocks to the vector lanes and multiplies the
 * result into the caller's values.
 */
#include "pxa/dsp/biquadfilter.h"

#include "pxa/dsp/biquadlanes.h"
#include "pxa/dsp/unitcirclesteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Pxa {

namespace {

struct Prototype
{
    // N(s) = n2 s^2 + n1 s + n0, D(s) = d2 s^2 + d1 s + d0
    double n2, n1, n0, d2, d1, d0;
};

bool isFirstOrder(int type)
{
    return type == LowPass6 || type == HighPass6 || type == LowShelf6 || type == HighShelf6
        || type == Allpass6;
}

// Relies on the enum keeping the bell and the shelves in one unbroken range, 4 to 8.
bool hasGain(int type)
{
    return type >= Bell && type <= HighShelf12;
}

} // namespace

// Takes gain before q, the reverse of the constructor's order; both are doubles, so a mix-up
// compiles.
BiquadFilter::Coefficients BiquadFilter::design(int type, double f, double g, double q, double fs)
{
    if (type < LowPass6 || type > Allpass12)
        throw std::runtime_error("Illegal Biquad Type");

    Coefficients c;
    // A gain this close to 0 dB skips the design, so f and q have no influence on the result.
    if (hasGain(type) && std::abs(g) < 0.01) {
        c.b0 = 1.000000238;
        return c;
    }

    const double w = M_PI * f / fs;
    const double v = std::pow(10.0, std::abs(g) / 20.0);
    // Prewarping: substituting s = (1 - z^-1) / (t (1 + z^-1)) puts the prototype's s = j exactly
    // at f.
    const double t = std::sin(w) / std::cos(w);

    Prototype p{};
    switch (type) {
    case LowPass6: p = {0, 0, 1, 0, 1, 1}; break;
    case LowPass12: p = {0, 0, 1, 1, 1 / q, 1}; break;
    case HighPass6: p = {0, 1, 0, 0, 1, 1}; break;
    case HighPass12: p = {1, 0, 0, 1, 1 / q, 1}; break;
    // At s = j the squared and constant terms cancel, leaving (v / qc) / (1 / qc) = v, so the gain
    // at the centre is v for any q.
    case Bell: {
        const double qc = q * std::cos(w);
        p = {1, v / qc, 1, 1, 1 / qc, 1};
        break;
    }
    case LowShelf6: p = {0, 1, v, 0, 1, 1}; break;
    case LowShelf12: p = {1, std::sqrt(v) / q, v, 1, 1 / q, 1}; break;
    case HighShelf6: p = {0, v, 1, 0, 1, 1}; break;
    case HighShelf12: p = {v, std::sqrt(v) / q, 1, 1, 1 / q, 1}; break;
    case Allpass6: p = {0, -1, 1, 0, 1, 1}; break;
    case Allpass12: p = {1, -1 / q, 1, 1, 1 / q, 1}; break;
    }
    // A cut is the reciprocal of the boost of the same size, so -6 dB undoes +6 dB up to rounding.
    if (g < 0 && hasGain(type)) {
        std::swap(p.n2, p.d2);
        std::swap(p.n1, p.d1);
        std::swap(p.n0, p.d0);
    }

    if (isFirstOrder(type)) {
        // Dividing by den makes the leading denominator coefficient 1. LowPass6 at f = fs / 4 has
        // t = 1 and den = 2, giving b0 = b1 = 0.5 and a1 = 0.
        const double den = p.d0 * t + p.d1;
        c.b0 = (p.n0 * t + p.n1) / den;
        c.b1 = (p.n0 * t - p.n1) / den;
        c.a1 = (p.d0 * t - p.d1) / den;
        c.b2 = 0.0;
        c.a2 = 0.0;
    } else {
        // These sums come from substituting s and multiplying numerator and denominator by t^2 (1
        // + z^-1)^2.
        const double t2 = t * t;
        const double den = p.d0 * t2 + p.d1 * t + p.d2;
        c.b0 = (p.n0 * t2 + p.n1 * t + p.n2) / den;
        c.b1 = 2.0 * (p.n0 * t2 - p.n2) / den;
        c.b2 = (p.n0 * t2 - p.n1 * t + p.n2) / den;
        c.a1 = 2.0 * (p.d0 * t2 - p.d2) / den;
        c.a2 = (p.d0 * t2 - p.d1 * t + p.d2) / den;
    }
    return c;
}

BiquadFilter::BiquadFilter(const BiquadParam &param, const FrequencyGrid &grid)
    : BiquadFilter(param.freq, param.type, param.q, param.gain, grid)
{
}

BiquadFilter::BiquadFilter(double frequency, int type, double q, double gain, const FrequencyGrid &grid)
    : Filter(grid),
      m_c(design(type, frequency, gain, q, grid.sampleRate)),
      m_frequency(frequency),
      m_type(type),
      m_q(q),
      m_gain(gain)
{
}

std::unique_ptr<BiquadFilter> BiquadFilter::BiquadFilterFromValues(double frequency, int type, double q, double gain,
                                                                    const FrequencyGrid &grid)
{
    return std::make_unique<BiquadFilter>(frequency, type, q, gain, grid);
}

std::complex<double> BiquadFilter::response(double omega) const
{
    const double x = omega / m_grid.sampleRate;
    return responseAtUnit(std::cos(x), std::sin(x));
}

std::complex<double> BiquadFilter::responseAtUnit(double c1, double s1) const
{
    return responseAtUnit(m_c, c1, s1);
}

std::complex<double> BiquadFilter::responseAtUnit(const Coefficients &k, double c1, double s1)
{
    // z^-2 from z^-1 by the double-angle formulas.
    const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * s1 * c1;
    const double nr = k.b0 + k.b1 * c1 + k.b2 * c2;
    const double ni = -(k.b1 * s1 + k.b2 * s2);
    const double dr = 1.0 + k.a1 * c1 + k.a2 * c2;
    const double di = -(k.a1 * s1 + k.a2 * s2);

    // Complex division scaled by the larger denominator component.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(dr) || !std::isfinite(di) || (dr == 0.0 && di == 0.0))
        return {nan, nan};
    // Avoids squaring the components, which could overflow. For 1 / (3 + 4i) the second branch
    // takes r = 0.75 and d = 6.25, giving 0.12 - 0.16i.
    if (std::abs(dr) >= std::abs(di)) {
        const double r = di / dr;
        const double d = dr + di * r;
        return {(nr + ni * r) / d, (ni - nr * r) / d};
    }
    const double r = dr / di;
    const double d = di + dr * r;
    return {(nr * r + ni) / d, (ni * r - nr) / d};
}

void BiquadFilter::multiplyByResponseOnSteps(double angularStep, std::size_t count,
                                             std::complex<double> *values) const
{
    multiplySectionsOnSteps({this}, angularStep, count, values);
}

bool BiquadFilter::appendBiquadSections(std::vector<const BiquadFilter *> &sections) const
{
    sections.push_back(this);
    return true;
}

void BiquadFilter::multiplySectionsOnSteps(const std::vector<const BiquadFilter *> &sections, double angularStep,
                                           std::size_t count, std::complex<double> *values)
{
    constexpr std::size_t block = UnitCircleSteps::blockLength;
    std::size_t first = 0;
    while (first < sections.size()) {
        // The run of sections that share a sample rate shares the points.
        const double fs = sections[first]->m_grid.sampleRate;
        // Only neighbours are grouped: rates of 48, 48, 96 and 48 kHz make three runs.
        std::vector<BiquadLaneSection> run;
        for (std::size_t i = first; i < sections.size() && sections[i]->m_grid.sampleRate == fs; ++i) {
            const Coefficients &k = sections[i]->m_c;
            // The lane struct lists b before a, unlike Coefficients, so the order here matters.
            run.push_back({k.b0, k.b1, k.b2, k.a1, k.a2});
        }
        const UnitCircleSteps steps(angularStep / fs);
        for (std::size_t b = 0; b < count; b += block) {
            const std::size_t length = std::min(block, count - b);
            // A whole block in the lanes; the points past the end are not stored.
            double c[block], s[block], re[block] = {}, im[block] = {};
            steps.block(b, c, s);
            for (std::size_t m = 0; m < length; ++m) {
                re[m] = values[b + m].real();
                im[m] = values[b + m].imag();
            }
            // Passes block, not length, because the lanes need a multiple of 4; the padded tail is
            // zero.
            multiplyBiquadSectionsInLanes(run.data(), run.size(), c, s, block, re, im);
            // Stored before the next run starts, which reads values again and multiplies onto this
            // product.
            for (std::size_t m = 0; m < length; ++m)
                values[b + m] = {re[m], im[m]};
        }
        first += run.size();
    }
}

} // namespace Pxa
