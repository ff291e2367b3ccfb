/*
 * Turns a measured magnitude curve into equaliser gains. autoEqModelCurveInto first copies cleaned
 * magnitudes into per-thread scratch, takes the mid-band level from that unsmoothed copy, then
 * lets the smoother write into out, whose values the last loop reads and replaces one by one.
 * TargetMagnitude supplies the target's factor at each point, from section coefficients where it
 * can and through the full response otherwise. autoEqModelCurve is the same calculation returning
 * a vector.
 */
#include "pxa/dsp/autoeqmodelcurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/dsp/targetresponse.h"

namespace Pxa {

namespace {

// The magnitude of a target response. Its sections share one sample rate, so
// each frequency takes one sine and cosine and every section's squared
// magnitude in real arithmetic; a target with members of other kinds is
// evaluated through its response.
class TargetMagnitude
{
public:
    // Keeps a reference to the target and pointers to its sections' coefficients, so the target
    // must outlive this object unchanged.
    explicit TargetMagnitude(const TargetResponse &target)
        : m_target(target)
        , m_exponent(target.slopeExponent())
        , m_scale(std::pow(2.0 * M_PI * 1000.0, -m_exponent))
    {
        for (const BiquadFilter &section : target.highPass().sections())
            m_sections.push_back(&section.coefficients());
        for (const BiquadFilter &section : target.lowPass().sections())
            m_sections.push_back(&section.coefficients());
        m_sampleRate = target.highPass().sections().empty() ? target.grid().sampleRate
                                                            : target.highPass().sections().front().grid().sampleRate;
        const auto sameRate = [this](const BiquadFilter &section) {
            return section.grid().sampleRate == m_sampleRate;
        };
        // One section at another rate, or one chain member that is no biquad, clears m_plain; the
        // section list may then be incomplete and goes unused.
        m_plain = std::all_of(target.highPass().sections().begin(), target.highPass().sections().end(), sameRate)
            && std::all_of(target.lowPass().sections().begin(), target.lowPass().sections().end(), sameRate);
        for (const FilterPtr &member : target.eqChain().filters()) {
            const auto *biquad = dynamic_cast<const BiquadFilter *>(member.get());
            m_plain = m_plain && biquad && sameRate(*biquad);
            if (biquad)
                m_sections.push_back(&biquad->coefficients());
        }
    }

    double operator()(double omega) const
    {
        if (!m_plain)
            return std::abs(m_target.response(omega));
        const double x = omega / m_sampleRate;
        const double c1 = std::cos(x), s1 = std::sin(x);
        const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * s1 * c1;
        double squared = 1.0;
        for (const BiquadFilter::Coefficients *c : m_sections) {
            const double nr = c->b0 + c->b1 * c1 + c->b2 * c2;
            const double ni = c->b1 * s1 + c->b2 * s2;
            const double dr = 1.0 + c->a1 * c1 + c->a2 * c2;
            const double di = c->a1 * s1 + c->a2 * s2;
            squared *= (nr * nr + ni * ni) / (dr * dr + di * di);
        }
        double magnitude = std::sqrt(squared);
        // m_scale makes the slope factor 1 at 1 kHz: omega^e times (2 pi 1000)^-e.
        if (m_exponent != 0.0)
            magnitude *= std::pow(omega, m_exponent) * m_scale;
        // At omega 0 a negative exponent makes the power infinite, and a high-pass section's zero
        // there turns the product into NaN, which counts as silence.
        return std::isnan(magnitude) ? 0.0 : magnitude;
    }

private:
    const TargetResponse &m_target;
    std::vector<const BiquadFilter::Coefficients *> m_sections;
    double m_sampleRate = 48000.0;
    double m_exponent;
    // Initialised from m_exponent, so it has to stay declared after it.
    double m_scale;
    bool m_plain = true;
};

} // namespace

void autoEqModelCurveInto(const AutoEqConfig &config, const float *sourceCurve, std::size_t n,
                          const FrequencyGrid &grid, double *out)
{
    if (n == 0)
        return;
    // Fresh buffers of this size would be returned to the system and faulted
    // in again on every call.
    thread_local std::vector<double> magnitudes, sums;
    magnitudes.resize(n);
    sums.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        magnitudes[i] = std::isfinite(sourceCurve[i]) ? std::abs(double(sourceCurve[i])) : 0.0;

    const double deltaF = grid.angularStep / (2.0 * M_PI);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = double(i) * deltaF;
        // The band is half-open: with a spacing of 46.875 Hz it takes points 16 (750 Hz) to 31,
        // and point 32 (1500 Hz) is out.
        if (f >= 750.0 && f < 1500.0) {
            sum += magnitudes[i];
            ++count;
        }
    }
    const double midband = count > 0 ? sum / double(count) : 0.0;
    // The smoothed source goes straight into out.
    fractionalOctaveSmoothInto(magnitudes.data(), n, deltaF, config.logSmoothBWOctFraction, sums.data(), out);

    // If this throws, out already holds the smoothed source, not gains.
    const TargetResponse target(config, FrequencyGrid::standard());
    const TargetMagnitude targetMagnitude(target);
    // The factor is ln(10) / 20, so this is 10^(dB / 20): 20 dB gives a cap of 10.
    const double cap = std::exp(config.maxBoost_dB * 0.1151292546497023);
    for (std::size_t i = 0; i < n; ++i) {
        const double smoothed = out[i];
        double gain;
        if (smoothed > 0.0)
            gain = midband / smoothed * targetMagnitude(double(i) * grid.angularStep);
        else
            gain = midband > 0.0 ? cap : 0.0;
        // With a mid band of 0.5 and a target of 1, a smoothed 0.1 gives 5, while 0.01 gives 50
        // and is cut to a cap of 10.
        out[i] = std::isfinite(gain) ? std::min(gain, cap) : cap;
    }
}

arma::vec autoEqModelCurve(const AutoEqConfig &config, const arma::fvec &sourceCurve, const FrequencyGrid &grid)
{
    arma::vec model(sourceCurve.n_elem);
    autoEqModelCurveInto(config, sourceCurve.memptr(), sourceCurve.n_elem, grid, model.memptr());
    return model;
}

} // namespace Pxa
