/*
 * Models a routing graph of speakers and DSPs and computes from it the pressure and level at a
 * point, and how much headroom an input has. Connections are looked up by input, so a trace starts
 * at an input and climbs against the signal: to the output feeding it, to the DSP inputs mixed
 * into that output, and on. traceInput and traceOutput call each other for this and build a tree
 * of serial and parallel filters. The pressure methods multiply that chain's response by the
 * radiators' responses, while limitingLevel hooks visitors into the same walk to judge each port
 * passed. Ports name their owner by an identity pointer, and one that resolves to no speaker or
 * DSP where it is needed raises AudioSystemInconsistency.
 */
#include "pxa/acoustics/audiosystem.h"

#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/excitationspectrumfilter.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/parallelfilter.h"
#include "pxa/dsp/serialfilter.h"

#include <armadillo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pxa {

namespace {

// Being noreturn lets speakerOf end in this call without returning a reference.
[[noreturn]] void throwInconsistency(const char *detail)
{
    throw AudioSystemInconsistency(std::string("AudioSystemInconsistency:") + detail);
}

// A new serial filter with the chain's members followed by the excitation.
SerialFilter withExcitation(const SerialFilter &chain, const FilterPtr &excitation)
{
    SerialFilter copy(chain.grid());
    for (const FilterPtr &f : chain.filters())
        copy.append(f);
    // The excitation goes into the copy because the trace is still extending the original chain;
    // adding it there would count it again at every later stage.
    copy.append(excitation);
    return copy;
}

// The square of 2e-5, so levelOf gives 0 dB for a mean squared pressure of 4e-10 and about 94 dB
// for 1.0.
constexpr double kSquaredReferencePressure = 4.0000000000000007e-10;
constexpr double kLevelFloor = 2.2250738585072014e-308;

} // namespace

bool AudioSystem::Input::operator<(const Input &other) const
{
    if (kind != other.kind)
        return kind == kSpeakerPort;
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    if (owner != other.owner)
        return std::less<const void *>()(owner, other.owner);
    return index < other.index;
}

AudioSystem::DSP::DSP() : d(std::make_shared<Internal>()) {}

AudioSystem::Speaker::Speaker(std::vector<CompositeRadiatorPtr> radiators) : d(std::make_shared<Internal>())
{
    d->radiators = std::move(radiators);
}

void AudioSystem::Speaker::setPosition(const Point &position)
{
    d->position = position;
    // The placement is rebuilt from the stored azimuth, and setAzimuth does the same with the
    // stored position, so the two setters can be called in either order.
    d->placement = Placement(0.0, d->azimuth, 0.0, position, false);
}

void AudioSystem::Speaker::setAzimuth(double radians)
{
    d->azimuth = radians;
    d->placement = Placement(0.0, radians, 0.0, d->position, false);
}

void AudioSystem::Speaker::setGainDb(double dB)
{
    // Kept as a linear factor, which is what traceInput compares with 1.0 to decide whether a gain
    // filter is needed.
    d->gain = dbToGain(dB);
}

AudioSystem::AudioSystem()
    : m_excitation(std::make_shared<ExcitationSpectrumFilter>(FrequencyGrid::standard())),
      m_environment(std::make_shared<RadiatorEnvironment>(20.0))
{
}

void AudioSystem::addSpeaker(const Speaker &speaker)
{
    // The radiators are reached through pointers, so this changes the objects themselves, and
    // everyone else using them meets the system's environment too.
    for (const CompositeRadiatorPtr &r : speaker.radiators())
        r->setEnvironment(m_environment);
    m_speakers.push_back(speaker);
}

void AudioSystem::addDsp(const DSP &dsp)
{
    m_dsps.push_back(dsp);
}

void AudioSystem::connect(const Output &output, const Input &input)
{
    // One output may feed many inputs, but an input is looked up for a single output. emplace does
    // not overwrite an entry that is already there. Owners and indices are not checked here; a bad
    // one shows up when it is traced.
    m_connections.emplace(input, output);
}

void AudioSystem::replaceDsp(const DSP &oldDsp, const DSP &newDsp)
{
    for (DSP &d : m_dsps) {
        if (d.identity() == oldDsp.identity())
            d = newDsp;
    }
    for (auto &c : m_connections) {
        // The output index carries over: what was fed by output 2 of the old DSP is then fed by
        // output 2 of the new one.
        if (c.second.owner == oldDsp.identity())
            c.second = newDsp.output(c.second.index);
    }
}

std::vector<AudioSystem::Input> AudioSystem::inputsConnectedTo(const Output &output) const
{
    std::vector<Input> inputs;
    // The connections are keyed the other way round, so this has to look through them all. An
    // output that feeds nothing gives an empty list.
    for (const auto &c : m_connections) {
        if (c.second == output)
            inputs.push_back(c.first);
    }
    return inputs;
}

bool AudioSystem::hasExcitationSpectrum() const
{
    return m_excitation->spectrum() != nullptr;
}

FrequencyGrid AudioSystem::excitationGrid() const
{
    return m_excitation->grid();
}

// The reference points into m_speakers, so don't hold it across addSpeaker. An input of a DSP
// matches no speaker and throws.
const AudioSystem::Speaker &AudioSystem::speakerOf(const Input &input) const
{
    for (const Speaker &s : m_speakers) {
        if (s.identity() == input.owner)
            return s;
    }
    throwInconsistency("Input doesn't belong to speaker");
}

// Null when the owner is no DSP of this system. checkForLoops takes that as a dead end, while
// dspOfOutput and dspInputHeadroom throw.
const AudioSystem::DSP *AudioSystem::findDsp(const void *owner) const
{
    for (const DSP &d : m_dsps) {
        if (d.identity() == owner)
            return &d;
    }
    return nullptr;
}

const AudioSystem::DSP &AudioSystem::dspOfOutput(const Output &output) const
{
    const DSP *d = findDsp(output.owner);
    if (!d)
        throwInconsistency("Broken Output Connection");
    return *d;
}

void AudioSystem::traceInput(SerialFilter &chain, const Input &input, const InputVisitor &inputVisitor,
                             const OutputVisitor &outputVisitor) const
{
    std::vector<Output> path;
    traceInput(chain, input, inputVisitor, outputVisitor, path);
}

void AudioSystem::traceInput(SerialFilter &chain, const Input &input, const InputVisitor &inputVisitor,
                             const OutputVisitor &outputVisitor, std::vector<Output> &path) const
{
    // Everything upstream is added before the visitor runs, so it sees the chain as it arrives at
    // this port. An unconnected input adds nothing here.
    const auto it = m_connections.find(input);
    if (it != m_connections.end())
        traceOutput(chain, it->second, inputVisitor, outputVisitor, path);
    if (input.kind == kSpeakerPort) {
        const Speaker &speaker = speakerOf(input);
        if (speaker.gain() != 1.0)
            chain.append(std::make_shared<GainDelayPhaseFilter>(0.0, speaker.gain(), 0.0, FrequencyGrid::standard()));
    }
    // A speaker port is visited with the speaker's gain included. A DSP port is visited before its
    // own input filter, which traceOutput appends after this call returns.
    if (inputVisitor)
        inputVisitor(input, chain);
}

void AudioSystem::traceOutput(SerialFilter &chain, const Output &output, const InputVisitor &inputVisitor,
                              const OutputVisitor &outputVisitor, std::vector<Output> &path) const
{
    // The outputs on the way down from the traced input: meeting one again
    // means its signal is fed back into itself.
    if (std::find(path.begin(), path.end(), output) != path.end())
        throwInconsistency("Routing loop");
    const DSP::Internal &dsp = dspOfOutput(output).internal();
    chain.append(dsp.outputFilters.at(output.index));
    auto parallel = std::make_shared<ParallelFilter>(FrequencyGrid::standard());
    // The path holds only the current branch, hence the pop after the loop. If one output feeds
    // two inputs that are mixed together, it is traced once for each of them and is not taken for
    // a loop.
    path.push_back(output);
    // Each routed input becomes a serial branch of its own: a routing of {0, 2} gives two
    // branches, each holding what feeds that input followed by that input's filter.
    for (uint32_t u : dsp.routing.at(output.index)) {
        auto serial = std::make_shared<SerialFilter>(FrequencyGrid::standard());
        traceInput(*serial, Input{kDspPort, output.owner, u}, inputVisitor, outputVisitor, path);
        serial->append(dsp.inputFilters.at(u));
        parallel->append(serial);
    }
    path.pop_back();
    chain.append(parallel);
    // Called with the output filter and the whole mix in the chain, so the visitor judges the
    // signal leaving the output.
    if (outputVisitor)
        outputVisitor(output, chain);
}

void AudioSystem::checkForLoops() const
{
    // Depth-first over the outputs (an output depends on the outputs that
    // feed the DSP inputs mixed into it); grey outputs are on the current path.
    enum class Mark { Open, Done };
    // No mark means not yet visited, Open means on the current stack, and Done means that
    // everything upstream was followed without finding a loop.
    std::map<std::pair<const void *, uint32_t>, Mark> marks;
    struct Frame
    {
        Output output;
        std::vector<Output> next;
        std::size_t at = 0;
    };
    // The outputs one step upstream of an output. An unknown DSP or an index without routing gives
    // none, so this check passes over broken connections that a trace would throw on.
    const auto feeders = [this](const Output &o) {
        std::vector<Output> next;
        const DSP *dsp = findDsp(o.owner);
        if (!dsp || o.index >= dsp->internal().routing.size())
            return next;
        for (uint32_t u : dsp->internal().routing[o.index]) {
            const auto it = m_connections.find(Input{kDspPort, o.owner, u});
            if (it != m_connections.end())
                next.push_back(it->second);
        }
        return next;
    };
    for (const auto &connection : m_connections) {
        const Output &start = connection.second;
        if (marks.count({start.owner, start.index}))
            continue;
        // An explicit stack replaces recursion, so a long chain of DSPs cannot exhaust the call
        // stack.
        std::vector<Frame> stack;
        marks[{start.owner, start.index}] = Mark::Open;
        stack.push_back({start, feeders(start), 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.at == top.next.size()) {
                marks[{top.output.owner, top.output.index}] = Mark::Done;
                stack.pop_back();
                continue;
            }
            // Copied, and the position advanced, before the push_back below, which may move the
            // frames and leave top dangling.
            const Output next = top.next[top.at++];
            const auto mark = marks.find({next.owner, next.index});
            if (mark != marks.end()) {
                // With A fed by B and B fed by A, starting at A opens A, then B, then meets A
                // still open and throws. Meeting a Done output only means that two branches share
                // a source.
                if (mark->second == Mark::Open)
                    throwInconsistency("Routing loop");
                continue;
            }
            marks[{next.owner, next.index}] = Mark::Open;
            stack.push_back({next, feeders(next), 0});
        }
    }
}

// Each call traces the graph afresh, so later changes to the connections need a new chain. A
// routing loop or a broken connection on the way throws.
std::shared_ptr<SerialFilter> AudioSystem::chainFilter(const Input &input, bool includeExcitation) const
{
    auto chain = std::make_shared<SerialFilter>(FrequencyGrid::standard());
    if (includeExcitation)
        chain->append(m_excitation);
    traceInput(*chain, input, nullptr, nullptr);
    return chain;
}

// The radiator's own response, with its filter if it has one, at a point given in room
// coordinates. The DSP chain and the speaker's gain are not in it; speakerPressure multiplies them
// in.
AudioSystem::Pressures AudioSystem::radiatorPressure(const Speaker &speaker, uint32_t i,
                                                     const std::vector<double> &omegas, const Point &point) const
{
    const CompositeRadiatorPtr &radiator = speaker.radiators().at(i);
    Pressures r = radiator->responsesAt(omegas, speaker.placement().toLocal(point));
    if (const FilterPtr &f = radiator->filter()) {
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] *= f->response(omegas[k]);
    }
    return r;
}

AudioSystem::Pressures AudioSystem::speakerPressure(const std::vector<double> &omegas, const Point &point,
                                                    const Speaker &speaker, bool includeExcitation) const
{
    Pressures sum(omegas.size(), {0.0, 0.0});
    for (uint32_t i = 0; i < speaker.radiators().size(); ++i) {
        const std::shared_ptr<SerialFilter> chain = chainFilter(speaker.input(i), includeExcitation);
        const Pressures r = radiatorPressure(speaker, i, omegas, point);
        // The radiators of one speaker are summed as complex pressures at every frequency, so they
        // can cancel. The coherence threshold applies only between speakers, in combinePowers.
        for (std::size_t k = 0; k < omegas.size(); ++k)
            sum[k] += chain->response(omegas[k]) * r[k];
    }
    return sum;
}

AudioSystem::Pressures AudioSystem::speakerBandPressure(const FractionalOctaveBands &bands, const Point &point,
                                                        const Speaker &speaker) const
{
    const std::vector<double> &omegas = bands.frequencies;
    Pressures sum(omegas.size(), {0.0, 0.0});
    // The local point is the same for all radiators, so it is worked out once. Apart from the band
    // responses and the excitation always being included, the sum matches speakerPressure.
    const Point local = speaker.placement().toLocal(point);
    for (uint32_t i = 0; i < speaker.radiators().size(); ++i) {
        const std::shared_ptr<SerialFilter> chain = chainFilter(speaker.input(i), true);
        const CompositeRadiatorPtr &radiator = speaker.radiators()[i];
        const Pressures r = radiator->bandResponsesAt(bands, local);
        const Filter *f = radiator->filter().get();
        for (std::size_t k = 0; k < omegas.size(); ++k) {
            std::complex<double> v = r[k];
            if (f)
                v *= f->response(omegas[k]);
            sum[k] += chain->response(omegas[k]) * v;
        }
    }
    return sum;
}

// Above the threshold the speakers' powers add; at or below it their complex pressures add first.
// Two equal pressures of 1 in phase give 2 above and 4 below, and in opposite phase 2 and 0. Every
// entry of pressures must cover all the omegas.
void AudioSystem::combinePowers(const std::vector<double> &omegas, double threshold,
                                const std::vector<Pressures> &pressures, std::vector<double> &powers)
{
    powers.assign(omegas.size(), 0.0);
    for (std::size_t k = 0; k < omegas.size(); ++k) {
        if (omegas[k] > threshold) {
            double p = 0.0;
            for (const Pressures &s : pressures)
                p += std::norm(s[k]);
            powers[k] = p;
        } else {
            std::complex<double> p(0.0, 0.0);
            for (const Pressures &s : pressures)
                p += s[k];
            powers[k] = std::norm(p);
        }
    }
}

std::vector<double> AudioSystem::powerSpectrumAt(const std::vector<double> &omegas, const Point &point) const
{
    std::vector<Pressures> pressures;
    pressures.reserve(m_speakers.size());
    for (const Speaker &s : m_speakers)
        pressures.push_back(speakerPressure(omegas, point, s, true));
    std::vector<double> powers;
    combinePowers(omegas, m_coherentThreshold, pressures, powers);
    return powers;
}

double AudioSystem::bandMean(const std::vector<double> &omegas, const std::vector<double> &powers) const
{
    const std::size_t n = omegas.size();
    // No frequencies: nothing to average (the level is the floor).
    if (n == 0)
        return 0.0;
    double s = 0.0;
    // The trapezoidal rule, with the factor one half applied at the end. The frequencies must be
    // in ascending order.
    for (std::size_t k = 0; k + 1 < n; ++k)
        s += (omegas[k + 1] - omegas[k]) * (powers[k] + powers[k + 1]);
    // Dividing by the span gives a mean, dividing by the grid step gives roughly a sum over the
    // grid lines. For frequencies 0, 10, 20 and powers of 1 the integral is 20: the span of 20
    // yields 1, a step of 10 yields 2.
    const double d = hasExcitationSpectrum() ? m_excitation->grid().angularStep : omegas[n - 1] - omegas[0];
    return 0.5 * s / d;
}

double AudioSystem::levelOf(double meanSquaredPressure)
{
    const double ratio = meanSquaredPressure / kSquaredReferencePressure;
    // max() keeps the floor for a ratio that is not a number, too.
    return 10.0 * std::log10(ratio > kLevelFloor ? ratio : kLevelFloor);
}

double AudioSystem::splAt(const std::vector<double> &omegas, const Point &point) const
{
    return levelOf(bandMean(omegas, powerSpectrumAt(omegas, point)));
}

// One level per frequency without averaging, unlike splAt, which reduces the same power spectrum
// to a single value.
std::vector<double> AudioSystem::spectrumAt(const std::vector<double> &omegas, const Point &point) const
{
    std::vector<double> levels = powerSpectrumAt(omegas, point);
    for (double &v : levels)
        v = levelOf(v);
    return levels;
}

// The level of this speaker alone: the other speakers don't enter, so the coherence threshold
// plays no part.
double AudioSystem::speakerBandSpl(const FractionalOctaveBands &bands, const Point &point,
                                   const Speaker &speaker) const
{
    const Pressures p = speakerBandPressure(bands, point, speaker);
    std::vector<double> powers(p.size());
    for (std::size_t k = 0; k < p.size(); ++k)
        powers[k] = std::norm(p[k]);
    return levelOf(bandMean(bands.frequencies, powers));
}

CompositeRadiatorPtr AudioSystem::radiatorOfInput(const Input &input) const
{
    if (input.kind != kSpeakerPort)
        return nullptr;
    return speakerOf(input).radiators().at(input.index);
}

AudioSystem::Pressures AudioSystem::radiatorResponseAt(const std::vector<double> &omegas, const Point &point,
                                                       const Input &input) const
{
    // An input of a DSP gives an empty result, not zeros, so check the size before indexing by
    // frequency.
    if (input.kind != kSpeakerPort)
        return {};
    return radiatorPressure(speakerOf(input), input.index, omegas, point);
}

// The dB distance from the band-weighted power to the threshold: a threshold of 100 with a sum of
// 10 leaves 10 dB, with a sum of 1000 it is exceeded by 10 dB and the margin is -10.
double AudioSystem::bandLimiterMargin(const Pxa::BandLimiter &limiter, const std::vector<float> &chainPower,
                                      const FrequencyGrid &grid) const
{
    const std::shared_ptr<const std::vector<float>> band = limiter.bandPowerOn(grid);
    float sum = 0.0f;
    const std::size_t n = std::min(chainPower.size(), band->size());
    for (std::size_t k = 0; k < n; ++k)
        sum += chainPower[k] * (*band)[k];
    return 10.0 * std::log10(limiter.thresholdV2 / double(sum));
}

double AudioSystem::dspInputHeadroom(const Input &input, const SerialFilter &chain) const
{
    const DSP *dsp = findDsp(input.owner);
    if (input.kind != kDspPort || !dsp)
        throwInconsistency("Input doesn't belong to DSP");
    // No maximum levels at all means that the inputs are unlimited; otherwise there must be one
    // for the index asked for, or at() throws.
    const std::vector<double> &levels = dsp->internal().inputMaxLevels;
    if (levels.empty())
        return std::numeric_limits<double>::max();
    const double l = levels.at(input.index);
    const FrequencyGrid grid = excitationGrid();
    // The power is summed over the excitation's grid, so the chain passed in must already contain
    // the excitation, as limitingLevel sees to. A maximum of 20 dB and a sum of 10 leave 10 dB.
    double s = 0.0;
    for (uint32_t k = 0; k < grid.pointCount; ++k)
        s += std::norm(chain.response(double(k) * grid.angularStep));
    return l - 10.0 * std::log10(s);
}

AudioSystem::LimitingLevel AudioSystem::limitingLevel(const Input &input) const
{
    // If nothing on the way limits, the level stays at the largest double and the SpeakerPower
    // beside it says nothing.
    LimitingLevel result{std::numeric_limits<double>::max(), LimitingLevel::SpeakerPower};
    const FilterPtr excitation = m_excitation;
    auto consider = [&result](double m, LimitingLevel::LimitedBy by) {
        // Strictly smaller, so on a tie the first one judged stays. The trace reports upstream
        // ports first, so that is the one nearer the source.
        if (m < result.level)
            result = {m, by};
    };
    const InputVisitor inputVisitor = [&](const Input &in, const SerialFilter &chain) {
        const SerialFilter judged = withExcitation(chain, excitation);
        if (in.kind == kSpeakerPort) {
            // The pointer is not null here because the input is a speaker port. A radiator without
            // a defined headroom aborts the whole calculation.
            const std::optional<double> m = radiatorOfInput(in)->headroomDb(judged);
            if (!m)
                throwInconsistency("Speaker power undefined");
            consider(*m, LimitingLevel::SpeakerPower);
        } else {
            consider(dspInputHeadroom(in, judged), LimitingLevel::DspInput);
        }
    };
    const OutputVisitor outputVisitor = [&](const Output &out, const SerialFilter &chain) {
        const SerialFilter judged = withExcitation(chain, excitation);
        const std::vector<Pxa::BandLimiter> &limiters = dspOfOutput(out).internal().limiters.at(out.index);
        // An output without limiters keeps this value and so can't displace any result.
        double m = std::numeric_limits<double>::max();
        if (!limiters.empty()) {
            // The chain's power once for all the output's limiters.
            const arma::cx_fvec response = judged.responseOnGrid();
            std::vector<float> power(response.n_elem);
            for (arma::uword k = 0; k < response.n_elem; ++k)
                power[k] = std::norm(response[k]);
            for (const Pxa::BandLimiter &l : limiters)
                m = std::min(m, bandLimiterMargin(l, power, judged.grid()));
        }
        consider(m, LimitingLevel::BandLimiter);
    };
    // The excitation is left out of this chain because traceOutput starts a new serial filter for
    // each DSP input, where the visitors would miss it. They add it at each port instead.
    SerialFilter chain(FrequencyGrid::standard());
    traceInput(chain, input, inputVisitor, outputVisitor);
    return result;
}

} // namespace Pxa
