/*
 * Finds beam filters frequency by frequency: the 1 kHz step starts with a global search over a
 * possibly reduced parameter set, and each later step refines its neighbour's solution with the
 * simplex search. One StepContext carries the parameter vector, targets and score through the run,
 * so the steps depend on their order, and the 1 kHz solution is kept aside to start the downward
 * walk. After each step its filters, score and first-beam taper are filed under its frequency in
 * the result.
 */
#include "pxl/scenario/beamsteeringsweep.h"

#include <algorithm>
#include <cmath>

#include "pxa/optim/differentialevolution.h"
#include "pxa/optim/neldermead.h"
#include "pxa/optim/particleswarm.h"

namespace Pxl {
namespace Mom {

namespace {

// n values evenly spaced in log10 from a to b, both ends exact.
std::vector<double> sweepLogSpace(double a, double b, int n)
{
    // The ends are copied, not computed, so rounding cannot move them. The test for i == 0 comes
    // first, so n = 1 gives just a and never divides by n - 1. From 1000 to 20000 with n = 3 the
    // middle value is about 4472.
    std::vector<double> values;
    const double la = std::log10(a);
    const double lb = std::log10(b);
    for (int i = 0; i < n; ++i) {
        if (i == 0)
            values.push_back(a);
        else if (i == n - 1)
            values.push_back(b);
        else
            values.push_back(std::pow(10.0, la + (lb - la) * double(i) / double(n - 1)));
    }
    return values;
}

// Gives the low branch the node density that nFreqNodes would have between 20 Hz and 1 kHz: 17
// nodes down to 100 Hz give 17 / 1.699, rounded to 10. At zero or below, the logarithm is not
// finite and the count is 0.
int sweepLowCount(const OptimizerParams &params)
{
    const double m = (3.0 - std::log10(params.notBelowFreq)) * double(params.nFreqNodes) / (3.0 - std::log10(20.0));
    return std::isfinite(m) ? int(std::round(m)) : 0;
}

const Pxa::NelderMeadSettings sweepSimplexSettings{1e-4, 0.001, false, 0.01, 0.05};

} // namespace

// The position becomes an index before the first insert, which invalidates the iterator. Inserting
// at the same place in all three vectors keeps them parallel and the keys ascending, as the binary
// search in the lookup needs, although the downward walk delivers falling frequencies.
void AmplitudeProfile::record(double frequency, double width, double centre)
{
    const double key = std::log(2.0 * M_PI * frequency);
    const auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key);
    const auto i = at - m_keys.begin();
    m_keys.insert(at, key);
    m_widths.insert(m_widths.begin() + i, width);
    m_centres.insert(m_centres.begin() + i, centre);
}

AbstractAmplitudeProfile AmplitudeProfile::operator()(double frequency) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double key = std::log(2.0 * M_PI * frequency);
    // The negated comparisons also refuse a key that is not a number, as a negative frequency
    // gives. Past this test lower_bound is sure to find an entry.
    if (m_keys.empty() || !(key >= m_keys.front()) || !(key <= m_keys.back()))
        return {nan, nan};
    const size_t hi = size_t(std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin());
    if (m_keys[hi] == key || hi == 0)
        return {m_widths[hi], m_centres[hi]};
    const size_t lo = hi - 1;
    // An exact hit has returned already, so the two keys differ and the division is sound. Between
    // 1000 and 4000 Hz, 2000 Hz gives t = 0.5.
    const double t = (key - m_keys[lo]) / (m_keys[hi] - m_keys[lo]);
    return {m_widths[lo] + t * (m_widths[hi] - m_widths[lo]), m_centres[lo] + t * (m_centres[hi] - m_centres[lo])};
}

FrequencyChain frequencyChain(const OptimizerParams &params)
{
    FrequencyChain chain;
    chain.high = sweepLogSpace(1000.0, 20000.0, params.nFreqNodes);
    chain.lowCount = sweepLowCount(params);
    chain.low = sweepLogSpace(params.notBelowFreq, 1000.0, chain.lowCount);
    // Turned round so that each frequency follows its neighbour nearer 1 kHz, whose solution it
    // starts from.
    std::reverse(chain.low.begin(), chain.low.end());
    // Takes 1 kHz off both lists, since it is done before the walks: 17 high and 10 low nodes
    // leave 25 steps.
    chain.laterSteps = params.nFreqNodes + chain.lowCount - 2;
    return chain;
}

QString frequencyChainProblem(const OptimizerParams &params)
{
    if (params.nFreqNodes < 1)
        return QStringLiteral("At least one frequency node is needed");
    // A frequency just under 1 kHz can fail the second test: 980 Hz with 17 nodes works out at
    // 0.09, which rounds to 0.
    if (!(params.notBelowFreq > 0.0) || sweepLowCount(params) < 1)
        return QStringLiteral("The lowest frequency leaves no frequency node below 1 kHz");
    return QString();
}

OptimizerParams workingParams(const OptimizerParams &full)
{
    OptimizerParams working = full;
    // Reducing relies on the refinement that follows in the full layout, where the coefficients
    // and tapers left out here can move again. fixedGauss remembers whether the full settings had
    // a taper.
    if (full.goReduced && full.localRefine) {
        working.order = std::min(full.order, 2);
        working.allowGauss = false;
        working.fixedGauss = full.allowGauss;
    }
    return working;
}

// Copies by position within each block, so a working block shorter than the full one must hold
// coefficients only. With blocks of 2 and 6 values, beam 1 moves from indices 2 and 3 to 6 and 7,
// and its log-width at 11 becomes -1.
arma::vec expandToFullLayout(const arma::vec &working, const OptimizerParams &workingParams,
                             const OptimizerParams &full)
{
    const ParameterLayout from(workingParams);
    const ParameterLayout to(full);
    arma::vec x(arma::uword(to.size()), arma::fill::zeros);
    for (int b = 0; b < to.beams; ++b) {
        for (int i = 0; i < from.block && i < to.block; ++i)
            x(arma::uword(b * to.block + i)) = working(arma::uword(b * from.block + i));
        if (from.fixedGauss && to.gauss)
            x(arma::uword(to.logWidthIndex(b))) = -1.0;
    }
    // What follows the blocks is the amplitudes and phases of beams 1 and up; they move as one run
    // because workingParams leaves the beam count alone.
    const int tail = from.size() - from.beams * from.block;
    for (int i = 0; i < tail && to.beams * to.block + i < to.size(); ++i)
        x(arma::uword(to.beams * to.block + i)) = working(arma::uword(from.beams * from.block + i));
    return x;
}

Pxa::OptimizerSettings globalSearchSettings(const OptimizerParams &working)
{
    const ParameterLayout layout(working);
    const arma::uword n = arma::uword(layout.size());
    arma::vec lower(n), upper(n);
    lower.fill(-1.0);
    upper.fill(1.0);
    if (layout.gauss) {
        for (int b = 0; b < layout.beams; ++b) {
            lower(arma::uword(layout.logWidthIndex(b))) = -10.0;
            upper(arma::uword(layout.logWidthIndex(b))) = 0.0;
        }
    }
    const arma::uword beamValues = arma::uword(layout.beams * layout.block);
    // Only the beam blocks are scaled; the amplitudes and phases behind them keep -1 to 1. A
    // deInitBounds of 0.5 turns the log-width range into -5 to 0.
    for (arma::uword i = 0; i < beamValues && i < n; ++i) {
        lower(i) *= working.deInitBounds;
        upper(i) *= working.deInitBounds;
    }
    Pxa::OptimizerSettings settings;
    settings.randomSeed = 333u;
    // Clamped before the cast, which would turn a negative population into a huge unsigned one.
    const unsigned population = unsigned(std::max(0, working.population));
    if (working.goStrategy == 1) {
        settings.tolerance = 0.01;
        settings.psoPopulation = population;
        settings.psoGenerations = 2000;
        settings.psoCheckInterval = 200;
        settings.psoInertia = 0.74;
        settings.psoInertiaDamping = 0.999;
        settings.reportLevel = 0;
        settings.psoInitLower = lower;
        settings.psoInitUpper = upper;
    } else {
        settings.tolerance = 0.02;
        settings.dePopulation = population;
        settings.deGenerations = working.nBeams == 1 ? 200 : 2000;
        settings.deCheckInterval = working.nBeams == 1 ? 10 : 100;
        settings.deMutation = 2;
        settings.deParF = working.deParF;
        settings.deInitLower = lower;
        settings.deInitUpper = upper;
    }
    return settings;
}

std::vector<Pxa::MultiGainDelayPhaseFilterPtr> optimiseStep(StepContext &context, const CancelFlag &cancel)
{
    const OptimizerInput &input = context.input;
    const OptimizerParams &full = input.params;
    const std::vector<double> xi = channelCoordinates(*input.array);
    const OptimizerParams working = workingParams(full);
    RatingContext rating(input.areas, context.frequency, full, *input.array);
    // The step is rated against the areas' own targets whatever it was
    // optimised towards.
    const std::vector<double> areaTargets = rating.targets();
    if (!context.target.empty())
        rating.setTargets(context.target);
    // Read before x is filled, so the refinement right after the global search runs without
    // inertia: there is no neighbouring solution to stay close to yet.
    const bool inertia = !context.x.empty() && full.inertiaWeighting > 0.0;

    auto refine = [&](const arma::vec &start) {
        BeamObjective objective(rating, full, xi, cancel);
        objective.setStart(start, inertia);
        return Pxa::nelderMeadMinimize([&objective](const arma::vec &x) { return objective.local(x); }, start,
                                       sweepSimplexSettings)
            .x;
    };

    // A filled x marks a later step, which skips the global search and is refined whatever
    // localRefine says.
    if (!context.x.empty()) {
        context.x = refine(context.x);
    } else {
        arma::vec x(arma::uword(ParameterLayout(working).size()), arma::fill::zeros);
        Pxa::OptimizerSettings settings = globalSearchSettings(working);
        BeamObjective objective(rating, working, xi, cancel);
        const Pxa::PopulationObjective f = [&objective](const arma::vec &v, arma::vec *, void *) {
            return objective.global(v);
        };
        if (full.goStrategy == 1)
            Pxa::particleSwarm(x, f, nullptr, &settings);
        else
            Pxa::differentialEvolution(x, f, nullptr, &settings);
        context.globalValue = settings.resultValue;
        // Has to come before the refinement, whose objective reads x in the full layout.
        context.x = expandToFullLayout(x, working, full);
        if (full.localRefine)
            context.x = refine(context.x);
    }

    rating.setTargets(areaTargets);
    std::vector<Pxa::MultiGainDelayPhaseFilterPtr> filters = buildBeamFilters(context.x, full, xi);
    context.score = rating.score(filters);
    return filters;
}

MultiFreqOptimizer::MultiFreqOptimizer(OptimizerInput input, CancelFlag cancel, Progress progress)
    : m_input(std::move(input)), m_cancel(std::move(cancel)), m_progress(std::move(progress))
{
}

OptimizerResult MultiFreqOptimizer::operator()()
{
    const OptimizerParams &params = m_input.params;
    OptimizerResult result;
    const int channels = m_input.array ? m_input.array->activeChannelCount() : 0;
    for (int i = 0; i < channels; ++i) {
        auto filter = std::make_shared<Pxa::BeamsteeringMultiBeamFilter>(params.freqInterpolation, params.nBeams);
        filter->setUnityAnchor(params.tightenULF);
        result.filters.push_back(filter);
    }
    const FrequencyChain chain = frequencyChain(params);
    StepContext context;
    context.input = m_input;
    const ParameterLayout layout(params);

    // Reads x and the score from the context, so it must run after optimiseStep has updated them;
    // as an argument of the call, that step is finished before this body starts.
    auto take = [&](double f, const std::vector<Pxa::MultiGainDelayPhaseFilterPtr> &stepFilters) {
        for (size_t i = 0; i < result.filters.size() && i < stepFilters.size(); ++i)
            result.filters[i]->addPoints(f, stepFilters[i]->members());
        FrequencyScore entry{f, context.score};
        const auto at = std::upper_bound(result.scores.begin(), result.scores.end(), f,
                                         [](double v, const FrequencyScore &s) { return v < s.frequency; });
        result.scores.insert(at, entry);
        // The width is exp(-log-width), so -1 gives about 2.718. Without a taper a constant huge
        // width is stored, which interpolates to itself.
        if (params.allowGauss)
            result.amplitudeProfile.record(f, std::exp(-context.x(arma::uword(layout.logWidthIndex(0)))),
                                           context.x(arma::uword(layout.centreIndex(0))));
        else
            result.amplitudeProfile.record(f, std::numeric_limits<double>::max(), 0.0);
    };
    auto setProgress = [this](double v) {
        if (m_progress)
            m_progress->store(v);
    };

    context.frequency = 1000.0;
    take(1000.0, optimiseStep(context, m_cancel));

    if (params.use1kHzAsTarget) {
        // The filters go into a clone, which leaves the run's own array as it was for the later
        // steps.
        BeamsteeringArrayPtr copy = m_input.array->clone();
        copy->setChannelFilters(std::vector<Pxa::FilterPtr>(result.filters.begin(), result.filters.end()));
        std::vector<Pxa::Point> points;
        for (const SoundSample &s : soundSamples(m_input.areas.soundAreas, *m_input.array, params))
            points.push_back(s.point);
        copy->prepare(1000.0, points);
        std::vector<double> levels;
        // The smallest normal double keeps the logarithm finite at zero power, where the level
        // becomes about -3077 dB.
        for (double p : copy->pointPowers())
            levels.push_back(10.0 * std::log10(p + 2.2250738585072014e-308));
        double sum = 0.0;
        for (double l : levels)
            sum += l;
        const double mean = sum / double(levels.size());
        // Only the shape of the 1 kHz levels becomes the target: -40, -42 and -44 dB turn into 2,
        // 0 and -2.
        for (double &l : levels)
            l -= mean;
        context.target = levels;
    }

    double progress = 0.3;
    setProgress(progress);
    // The upward walk overwrites context.x, so the downward one needs this copy to start from 1
    // kHz again.
    const arma::vec solution1k = context.x;
    const double stepShare = 0.7 / double(chain.laterSteps);
    int step = 0;
    // Starts at index 1 because 1 kHz is done. The step number runs on across both walks, and a
    // false return on cancelling also keeps the downward walk from starting.
    auto walk = [&](const std::vector<double> &frequencies) {
        for (size_t i = 1; i < frequencies.size(); ++i) {
            if (m_cancel && m_cancel->load() != 0)
                return false;
            ++step;
            if (stepStarting)
                stepStarting(step);
            context.frequency = frequencies[i];
            take(frequencies[i], optimiseStep(context, m_cancel));
            progress += stepShare;
            setProgress(progress);
        }
        return true;
    };
    if (walk(chain.high)) {
        context.x = solution1k;
        walk(chain.low);
    }
    result.globalValue = context.globalValue;
    return result;
}

} // namespace Mom
} // namespace Pxl
