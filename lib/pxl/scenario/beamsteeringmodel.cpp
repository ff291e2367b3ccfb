/*
 * Turns a flat vector of beam parameters into one complex response per array channel and scores
 * the sound field those responses produce, as the objective of a numerical optimizer. Sampling of
 * the sound and silence lines comes first: RatingContext fixes the sample points, targets and
 * reference levels once and prepares its arrays for them. BeamObjective then decodes each
 * candidate vector through ParameterLayout into amplitudes, phases and delay profiles, sums the
 * beams per channel, hands the responses to the context and adds a penalty on large parameters. A
 * smaller total is better. The response and filter routes share the same decoding helpers, so a
 * change to one of these affects both.
 */
#include "pxl/scenario/beamsteeringmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "pxa/acoustics/pistonwaves.h"
#include "pxl/scenario/beamsteeringlanes.h"

namespace Pxl {
namespace Mom {

namespace {

// The smallest normal double, the same offset that beamLevelsDb adds, so single levels here and
// the levels from the lanes follow one formula.
constexpr double momTiny = 2.2250738585072014e-308;
const char *const momIndexError = "Mat::operator(): index out of bounds";

// The offset keeps the logarithm finite at zero power, which comes out near -3076.5 dB instead of
// minus infinity. At ordinary powers it is lost in rounding.
double momLevel(double power)
{
    return 10.0 * std::log10(power + momTiny);
}

int momRound(double v)
{
    // Half away from zero; a value that is not a number counts as none.
    if (!std::isfinite(v))
        return 0;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined.
    return int(std::min(1e9, std::max(-1e9, std::round(v))));
}

// The mean as the plain sum over the count, or a running mean where that
// sum overflows.
double momMean(const std::vector<double> &values)
{
    // Both the sum and the running mean would have nothing to divide by here. It also means that
    // soundSamples throws when it is given no areas.
    if (values.empty())
        throw BeamModelError(QStringLiteral("mean(): object has no elements"));
    double sum = 0.0;
    for (double v : values)
        sum += v;
    const double mean = sum / double(values.size());
    if (std::isfinite(mean))
        return mean;
    // Each step moves the mean by a fraction of the difference, so the partial results stay near
    // the size of the values. For 2, 4, 9 it goes 2, 3, 5.
    double running = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
        running += (values[i] - running) / double(i + 1);
    return running;
}

// Points start + t (end - start), t = i / (n - 1).
Pxa::Point momLerp(const Pxa::Point &a, const Pxa::Point &b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

double momDistance(const Pxa::Point &a, const Pxa::Point &b)
{
    const Pxa::Point d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Keeps the count between 3 and 500, so callers can divide by n - 1 and a line always gets both
// ends and at least one point between them.
int momSampleCount(int n)
{
    n = std::min(n, 500);
    return n < 4 ? 3 : n;
}

// Rejects a vector shorter than the layout needs. A longer one passes and its surplus elements are
// not read through the layout.
void momCheckLength(const arma::vec &x, const ParameterLayout &layout)
{
    if (int(x.n_elem) < layout.size())
        throw BeamModelError(QString::fromLatin1(momIndexError));
}

// a_b for every beam and the phases phi_b.
void momAmplitudes(const arma::vec &x, const ParameterLayout &layout, std::vector<double> &amplitudes,
                   std::vector<double> &phases)
{
    amplitudes.assign(size_t(layout.beams), 0.0);
    phases.assign(size_t(layout.beams), 0.0);
    double others = 0.0;
    // Beam 0 has no amplitude or phase of its own in x: its phase stays 0 as the reference for the
    // others. An element in -1..1 maps to an amplitude in 0..1, so 0 gives 0.5.
    for (int b = 1; b < layout.beams; ++b) {
        const double a = (x(arma::uword(layout.amplitudeIndex(b))) + 1.0) / 2.0;
        amplitudes[size_t(b)] = a;
        others += a * a;
        if (layout.relPhase)
            phases[size_t(b)] = x(arma::uword(layout.phaseIndex(b)));
    }
    // Beam 0 takes the power the others leave, so the squares add up to 1. With two others at 0.5
    // it gets sqrt(1 - 0.5), about 0.707. If the others already exceed 1 it is switched off, as
    // the maximum keeps a negative value out of the root.
    if (layout.beams > 0)
        amplitudes[0] = std::sqrt(std::max(0.0, 1.0 - others));
}

// One row per channel and one column per order, with order k in column k - 1. Order 0 is left out,
// since a delay common to all channels of a beam is not a parameter.
arma::mat momBasis(const std::vector<double> &xi, int order)
{
    arma::mat basis(xi.size(), arma::uword(std::max(0, order)));
    for (int k = 1; k <= order; ++k) {
        for (size_t u = 0; u < xi.size(); ++u)
            basis(arma::uword(u), arma::uword(k - 1)) = delayProfileBasis(k, xi[u]);
    }
    return basis;
}

double momDelay(const arma::vec &x, const ParameterLayout &layout, const arma::mat &basis, int b, arma::uword u)
{
    double sum = 0.0;
    for (int k = 1; k <= layout.order; ++k)
        sum += x(arma::uword(layout.coefficientIndex(b, k))) * basis(u, arma::uword(k - 1));
    // Scales coefficients of order one to delays of a few thousandths; the result is multiplied by
    // the angular frequency, so with hertz it is in seconds.
    return 0.003 * sum;
}

// Without a Gauss window the gain is the beam's amplitude on all channels. With one, exp(s) keeps
// the factor in the exponent positive whatever the sign of s, so the gain peaks at the centre m
// and a larger s makes the window narrower. The fixed window wins over the free one: with m = 0
// and s = -1 the end channels at xi = -1 and 1 get about 0.69 of the amplitude.
double momGain(const arma::vec &x, const ParameterLayout &layout, double amplitude, int b, double xi)
{
    if (!layout.gauss && !layout.fixedGauss)
        return amplitude;
    const double m = layout.fixedGauss ? 0.0 : x(arma::uword(layout.centreIndex(b)));
    const double s = layout.fixedGauss ? -1.0 : x(arma::uword(layout.logWidthIndex(b)));
    return amplitude * std::exp(-std::exp(s) * (xi - m) * (xi - m));
}

// The tenth power in four multiplications. Being even, it ignores the sign, and it stays tiny
// below 1 but climbs steeply above: 0.5 gives about 0.001, 2 gives 1024.
double momPow10(double v)
{
    const double v2 = v * v;
    const double v4 = v2 * v2;
    return v4 * v4 * v2;
}

} // namespace

BeamModelError::BeamModelError(const QString &text) : Pxa::Exception(text) {}

OptimizationCancelled::OptimizationCancelled() : Pxa::Exception(QStringLiteral("MOM optimization cancelled")) {}

// block is the number of consecutive elements each beam owns: its delay coefficients and, with
// allowGauss, a centre and a log width. Order 5 with a Gauss window gives 7. The two places remain
// even when fixedGauss makes momGain ignore them.
ParameterLayout::ParameterLayout(const OptimizerParams &params)
    : beams(params.nBeams), order(params.order), gauss(params.allowGauss), fixedGauss(params.fixedGauss),
      relPhase(params.relPhase), block(params.order + (params.allowGauss ? 2 : 0))
{
}

std::vector<double> channelCoordinates(const BeamsteeringArray &array)
{
    const int n = array.activeChannelCount();
    std::vector<double> z;
    z.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const std::optional<Pxa::Point> p = array.channelPosition(k);
        z.push_back(p ? p->z : std::numeric_limits<double>::quiet_NaN());
    }
    if (z.empty())
        return z;
    const double low = *std::min_element(z.begin(), z.end());
    const double high = *std::max_element(z.begin(), z.end());
    // Maps the lowest channel to -1 and the highest to 1, the range on which the Legendre
    // polynomials are defined. Heights 0, 1 and 4 become -1, -0.5 and 1.
    for (double &v : z)
        v = 2.0 * (v - low) / (high - low) - 1.0;
    return z;
}

namespace {

// The factor of x^k in the Legendre polynomial P_k, which is C(2k, k) / 2^k. For k = 2 the product
// runs 3, then 6, and 6 / 4 gives 1.5, as in P_2 = 1.5 x^2 - 0.5.
double momLeadingCoefficient(int k)
{
    double binomial = 1.0;
    for (int i = 1; i <= k; ++i)
        binomial = binomial * double(k + i) / double(i);
    // The binomial is a whole number, so rounding removes any error the divisions left behind.
    binomial = std::round(binomial);
    const double lambda = binomial / std::pow(2.0, k);
    if (!std::isfinite(lambda) || lambda <= 0.0)
        throw BeamModelError(QStringLiteral("binomial coefficient C(%1, %2) out of range").arg(2 * k).arg(k));
    return lambda;
}

// The coefficients of the orders a beam may have, worked out once.
constexpr int momTabledOrders = 64;
const std::array<double, momTabledOrders + 1> &momLeadingCoefficients()
{
    // A function-local static is filled on first use and its initialisation is guarded by the
    // language, so threads arriving together wait for one finished table.
    static const std::array<double, momTabledOrders + 1> table = [] {
        std::array<double, momTabledOrders + 1> t{};
        for (int k = 0; k <= momTabledOrders; ++k)
            t[size_t(k)] = momLeadingCoefficient(k);
        return t;
    }();
    return table;
}

} // namespace

double legendreLeadingCoefficient(int k)
{
    if (k >= 0 && k <= momTabledOrders)
        return momLeadingCoefficients()[size_t(k)];
    return momLeadingCoefficient(k);
}

// The Legendre polynomial divided by its leading coefficient, so that x^k has the factor 1; degree
// 2 at xi = 1 gives 1 / 1.5. The penalty multiplies by the same coefficient again to undo this
// scaling.
double delayProfileBasis(int k, double xi)
{
    if (k < 0 || k > 127)
        throw BeamModelError(QStringLiteral("Legendre polynomial of degree %1 out of range").arg(k));
    // std::legendre throws outside -1..1, and rounding can put an end channel just beyond it. The
    // clamp also turns a NaN into 1 for this call; the next line then hands the NaN back, so a
    // channel without a position keeps it.
    const double p = std::legendre(unsigned(k), std::max(-1.0, std::min(1.0, xi)));
    return std::isnan(xi) ? xi : p / legendreLeadingCoefficient(k);
}

std::vector<SoundSample> soundSamples(const std::vector<SoundArea> &areas, const BeamsteeringArray &array,
                                      const OptimizerParams &params)
{
    const Pxa::Point c = array.acousticCentre(Pxa::Point{});
    std::vector<SoundSample> samples;
    std::vector<double> raw;
    for (const SoundArea &area : areas) {
        // The angle under which the centre sees the line, in single precision.
        const float ax = float(area.start.x - c.x), ay = float(area.start.y - c.y), az = float(area.start.z - c.z);
        const float bx = float(area.end.x - c.x), by = float(area.end.y - c.y), bz = float(area.end.z - c.z);
        const float dot = ax * bx + ay * by + az * bz;
        const float norms = (ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz);
        // Where rounding pushes the cosine past 1, or an end of the line coincides with the
        // centre, this is NaN. momRound turns that into 0, and the length alone then sets the
        // number of points.
        const float theta = std::acos(dot / std::sqrt(norms));
        const int byAngle = momRound(1000.0 * double(theta) / params.sampleSpacingMRad);
        const int byLength = momRound(momDistance(area.start, area.end) / params.sampleSpacing);
        // The finer of the two spacings wins: an angle of 0.2 rad at 10 mrad asks for 20 points,
        // and a length asking for 35 would override it.
        const int n = momSampleCount(std::max(byAngle, byLength));
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / double(n - 1);
            samples.push_back({momLerp(area.start, area.end, t), 0.0});
            raw.push_back(area.startLevel - t * area.levelDrop);
        }
    }
    const double mean = momMean(raw);
    // Targets are relative to the mean over all areas together, so they describe the shape of the
    // level and not its height. A single line of three points starting at 90 with a drop of 6
    // gives 3, 0 and -3.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i].target = raw[i] - mean;
    return samples;
}

std::vector<SilenceSample> silenceSamples(const std::vector<SilenceArea> &areas)
{
    std::vector<SilenceSample> samples;
    for (const SilenceArea &area : areas) {
        // Two points per unit of length, within the limits of momSampleCount. No areas give an
        // empty list here, which the context treats as having no silence term.
        const int n = momSampleCount(momRound(2.0 * momDistance(area.start, area.end)));
        for (int i = 0; i < n; ++i)
            samples.push_back({momLerp(area.start, area.end, double(i) / double(n - 1)), area.weight});
    }
    return samples;
}

// Gives one filter per channel with one member per beam, added in beam order.
// BeamObjective::global computes the same sum directly, so a change of gain, delay or phase in one
// has to be made in the other.
std::vector<Pxa::MultiGainDelayPhaseFilterPtr> buildBeamFilters(const arma::vec &x, const OptimizerParams &params,
                                                                const std::vector<double> &xi)
{
    const ParameterLayout layout(params);
    momCheckLength(x, layout);
    std::vector<double> amplitudes, phases;
    momAmplitudes(x, layout, amplitudes, phases);
    const arma::mat basis = momBasis(xi, layout.order);
    std::vector<Pxa::MultiGainDelayPhaseFilterPtr> filters;
    for (size_t u = 0; u < xi.size(); ++u)
        filters.push_back(std::make_shared<Pxa::MultiGainDelayPhaseFilter>());
    for (int b = 0; b < layout.beams; ++b) {
        for (size_t u = 0; u < xi.size(); ++u) {
            const double delay = momDelay(x, layout, basis, b, arma::uword(u));
            const double gain = momGain(x, layout, amplitudes[size_t(b)], b, xi[u]);
            filters[u]->addMember(std::make_shared<Pxa::GainDelayPhaseFilter>(delay, gain, phases[size_t(b)]));
        }
    }
    return filters;
}

namespace {

// The penalty of x with its beams' amplitudes worked out already.
double momPenalty(const arma::vec &x, const ParameterLayout &layout, const std::vector<double> &amplitudes)
{
    double sum = 0.0;
    for (int b = 0; b < layout.beams; ++b) {
        // Each term adds only its whole part: the running sum is truncated
        // after every addition.
        double s = 0.0;
        // Terms below 1 cost nothing: with x = 0.9 for orders 1 and 2 the running sum goes
        // trunc(0.9) = 0, then trunc(1.35) = 1, and the beam adds 0.01. The penalty therefore
        // moves in steps along these coefficients.
        for (int k = 1; k <= layout.order; ++k)
            s = std::trunc(s + legendreLeadingCoefficient(k) * std::abs(x(arma::uword(layout.coefficientIndex(b, k)))));
        sum += 0.01 * momPow10(s);
        if (layout.gauss) {
            double g = -1.0;
            // With the fixed window the centre and width in x have no effect on the gain, so they
            // are not charged; g stays at the -1 that momGain uses.
            if (layout.fixedGauss) {
                sum += 0.0;
            } else {
                sum += 0.01 * momPow10(x(arma::uword(layout.centreIndex(b))));
                g = x(arma::uword(layout.logWidthIndex(b)));
            }
            sum += 0.01 * momPow10(0.2 * g);
        }
        // Favours sharing the power among beams: one beam with amplitude 1 adds 1, while two at
        // 0.707 add about 0.031 each.
        sum += momPow10(amplitudes[size_t(b)]);
    }
    return sum;
}

} // namespace

double penalty(const arma::vec &x, const OptimizerParams &params)
{
    const ParameterLayout layout(params);
    momCheckLength(x, layout);
    std::vector<double> amplitudes, phases;
    momAmplitudes(x, layout, amplitudes, phases);
    return momPenalty(x, layout, amplitudes);
}

// The factor slides smoothly from near 0.5 to near 1 and the sign of s is kept: 10 dB gives about
// 9.8, -10 dB about -5.2. Getting quieter still pays, but less than staying below the reference
// does.
double silenceTerm(double s)
{
    // A level above the reference counts fully, one below it about half.
    return (s / (std::abs(s) + 1.0) * 0.25 + 0.75) * s;
}

// The elements whose movement from the start is charged by BeamObjective::local: each beam's block
// without its log width, and the amplitudes of the beams after the first. Phases come from
// phaseIndices because they carry a different weight.
std::vector<arma::uword> inertiaIndices(const OptimizerParams &params)
{
    const ParameterLayout layout(params);
    std::vector<arma::uword> indices;
    for (int b = 0; b < layout.beams; ++b) {
        for (int i = 0; i < layout.block; ++i) {
            const int index = b * layout.block + i;
            if (layout.gauss && index == layout.logWidthIndex(b))
                continue;
            indices.push_back(arma::uword(index));
        }
    }
    for (int b = 1; b < layout.beams; ++b)
        indices.push_back(arma::uword(layout.amplitudeIndex(b)));
    return indices;
}

std::vector<arma::uword> phaseIndices(const OptimizerParams &params)
{
    const ParameterLayout layout(params);
    std::vector<arma::uword> indices;
    if (layout.relPhase) {
        for (int b = 1; b < layout.beams; ++b)
            indices.push_back(arma::uword(layout.phaseIndex(b)));
    }
    return indices;
}

// Runs the slow preparation once so that scoring needs just the channel responses. With
// rolloffUniformity the uniformity term fades towards low frequencies: its factor is 0.5 at 100
// and about 0.91 at 1000.
RatingContext::RatingContext(const OptimizerAreas &areas, double frequency, const OptimizerParams &params,
                             const BeamsteeringArray &array)
    : m_frequency(frequency), m_volumeWeighting(params.volumeWeighting), m_silenceWeighting(params.silenceWeighting),
      m_uniformityFactor(params.rolloffUniformity ? frequency / (frequency + 100.0) : 1.0)
{
    m_sound = soundSamples(areas.soundAreas, array, params);
    m_silence = silenceSamples(areas.silenceAreas);
    m_targets.reserve(m_sound.size());
    for (const SoundSample &s : m_sound)
        m_targets.push_back(s.target);
    for (const SilenceSample &s : m_silence)
        m_silenceWeights.push_back(s.weight);

    // The reference levels, with the channel filters as they are.
    m_soundArray = array.clone();
    // Borrows the sound array for a single point at a time, so both references must be taken
    // before the array is prepared for the sample points further down.
    auto levelAt = [this](double f, const Pxa::Point &p) {
        m_soundArray->prepare(f, {p});
        return momLevel(m_soundArray->pointPowers().front());
    };
    if (params.legacyRef) {
        m_loudnessReference = levelAt(frequency, array.radiatorMean({5.0, 0.0, 0.0}));
        m_silenceReference = levelAt(1000.0, array.topRadiator({0.0, 0.0, 5.0}));
    } else {
        m_loudnessReference = levelAt(frequency, array.acousticCentre({80.0, 0.0, 0.0})) + 18.0;
        // Puts the silence reference between about 9 and 39 dB below the loudness reference. An
        // extent of 2 at a frequency of 1000 gives 13.6, hence about 34 dB.
        const double spread = std::max(2.0, std::min(20.0, array.extent() * frequency * 0.0068));
        m_silenceReference = m_loudnessReference - 30.0 * std::log10(spread);
    }

    std::vector<Pxa::Point> points;
    for (const SoundSample &s : m_sound)
        points.push_back(s.point);
    m_soundArray->prepare(frequency, points);
    // Without silence samples m_silenceArray stays null, and the scoring methods take that as the
    // sign to leave the term out.
    if (!m_silence.empty()) {
        m_silenceArray = array.clone();
        points.clear();
        for (const SilenceSample &s : m_silence)
            points.push_back(s.point);
        m_silenceArray->prepare(frequency, points);
    }
}

OptimizerScore RatingContext::score(const std::vector<Pxa::MultiGainDelayPhaseFilterPtr> &filters) const
{
    const double omega = 2.0 * M_PI * m_frequency;
    arma::cx_vec responses(filters.size());
    // A null filter counts as response 0, so its channel contributes nothing.
    for (size_t i = 0; i < filters.size(); ++i)
        responses(arma::uword(i)) = filters[i] ? filters[i]->response(omega) : std::complex<double>();
    return scoreResponses(responses);
}

OptimizerScore RatingContext::scoreResponses(const arma::cx_vec &responses) const
{
    if (m_sound.empty())
        return {};
    thread_local std::vector<double> sound, silence, scratch;
    // Every other call walks the prepared transfers backwards, silence
    // first: it starts with what the call before left in the cache. The
    // powers are the same either way.
    thread_local bool backwards = false;
    // The flag is kept per thread and flips before use, so a thread's first call runs backwards.
    backwards = !backwards;
    if (backwards && m_silenceArray)
        m_silenceArray->steeringPowers(responses, silence, scratch, true);
    m_soundArray->steeringPowers(responses, sound, scratch, backwards);
    // The buffer outlives the call and may still hold powers from another context on this thread;
    // left in place, they would be scored as this context's silence.
    if (!m_silenceArray)
        silence.clear();
    else if (!backwards)
        m_silenceArray->steeringPowers(responses, silence, scratch, false);
    return scorePowers(sound, silence);
}

// Takes the powers from the arrays' own channel filters instead of given responses. The stacks
// remain set on the context's arrays afterwards.
OptimizerScore RatingContext::scoreStacks(const std::vector<ChannelFilterStackPtr> &stacks)
{
    if (m_sound.empty())
        return {};
    m_soundArray->setChannelStacks(stacks);
    if (m_silenceArray)
        m_silenceArray->setChannelStacks(stacks);
    return scorePowers(m_soundArray->pointPowers(),
                       m_silenceArray ? m_silenceArray->pointPowers() : std::vector<double>());
}

OptimizerScore RatingContext::scorePowers(const std::vector<double> &sound, const std::vector<double> &silence) const
{
    OptimizerScore score;
    const size_t n = sound.size();
    if (n == 0)
        return score;
    if (m_targets.size() != n)
        throw BeamModelError(QStringLiteral("subtraction"));
    // The sums in SIMD lanes: they differ from in-order sums by rounding only
    // and give the same bits on every run.
    thread_local std::vector<double> levels;
    levels.resize(n);
    const BeamSoundSums sums = beamSoundSums(sound.data(), m_targets.data(), n, levels.data());
    // Reference minus achieved level, so a louder result lowers the score. The mean is taken over
    // powers, not over decibels.
    score.loudness = m_loudnessReference - momLevel(sums.powerSum / double(n));
    score.uniformity = sums.squareMean;
    if (!silence.empty()) {
        const double weighted =
            beamLaneDot(m_silenceWeights.data(), silence.data(), std::min(silence.size(), m_silenceWeights.size()));
        // Divides by the number of samples, not by the sum of the weights, so doubling all weights
        // raises the level by about 3 dB.
        const double s = momLevel(weighted / double(silence.size())) - m_silenceReference;
        score.silence = silenceTerm(s);
    }
    score.total = score.uniformity * m_uniformityFactor + score.loudness * m_volumeWeighting +
                  score.silence * m_silenceWeighting;
    return score;
}

// The basis depends on the channel coordinates and the order alone, so it is computed once here
// and reused by each evaluation.
BeamObjective::BeamObjective(const RatingContext &context, const OptimizerParams &layout,
                             const std::vector<double> &xi, CancelFlag cancel)
    : m_context(context), m_params(layout), m_layout(layout), m_xi(xi), m_basis(momBasis(xi, layout.order)),
      m_cancel(std::move(cancel)), m_a(inertiaIndices(layout)), m_p(phaseIndices(layout)), m_responses(xi.size())
{
}

void BeamObjective::count()
{
    ++m_evaluations;
    // The flag is read at each thousandth evaluation, so up to 999 more may run after it is set.
    // The exception then leaves through global or local; a null flag means no cancelling.
    if (m_evaluations % 1000 == 0 && m_cancel && m_cancel->load() != 0)
        throw OptimizationCancelled();
}

// The score of x plus its penalty. The responses are built in a member, so one object cannot serve
// two threads at once.
double BeamObjective::global(const arma::vec &x)
{
    count();
    momCheckLength(x, m_layout);
    thread_local std::vector<double> amplitudes, phases;
    momAmplitudes(x, m_layout, amplitudes, phases);
    const double omega = 2.0 * M_PI * m_context.frequency();
    const arma::uword channels = m_basis.n_rows;
    // The same sums as the filters of buildBeamFilters give, beam by beam,
    // with the sines and cosines in SIMD lanes.
    thread_local std::vector<double> angles, sines, cosines;
    angles.resize(channels);
    sines.resize(channels);
    cosines.resize(channels);
    // The beams are added onto these values, so the sums of the previous call have to go first.
    m_responses.zeros();
    for (int b = 0; b < m_layout.beams; ++b) {
        for (arma::uword u = 0; u < channels; ++u)
            angles[u] = phases[size_t(b)] - omega * momDelay(x, m_layout, m_basis, b, u);
        // Width 0: the widest lanes this processor runs.
        Pxa::pistonSinCosLanes(0, angles.data(), channels, sines.data(), cosines.data());
        for (arma::uword u = 0; u < channels; ++u) {
            const double gain = m_layout.gauss || m_layout.fixedGauss
                                    ? momGain(x, m_layout, amplitudes[size_t(b)], b, m_xi[size_t(u)])
                                    : amplitudes[size_t(b)];
            m_responses(u) += std::complex<double>(gain * cosines[u], gain * sines[u]);
        }
    }
    return m_context.scoreResponses(m_responses).total + momPenalty(x, m_layout, amplitudes);
}

// Has to be called before local is used with inertia, with a start vector laid out like x, because
// local reads both at the same indices.
void BeamObjective::setStart(const arma::vec &x0, bool inertia)
{
    m_x0 = x0;
    m_inertia = inertia;
}

double BeamObjective::local(const arma::vec &x)
{
    double value = global(x);
    if (!m_inertia)
        return value;
    double a = 0.0;
    for (arma::uword i : m_a) {
        const double d = x(i) - m_x0(i);
        a += d * d;
    }
    double p = 0.0;
    for (arma::uword i : m_p) {
        const double d = x(i) - m_x0(i);
        p += d * d;
    }
    // Phase movement is weighted by at least 1 even where the inertia weight is small: at 0.1, a
    // step of 0.5 costs 0.025 in a coefficient but 0.25 in a phase.
    return value + m_params.inertiaWeighting * a + std::max(1.0, m_params.inertiaWeighting) * p;
}

} // namespace Mom
} // namespace Pxl
