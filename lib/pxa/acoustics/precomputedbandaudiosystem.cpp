#include "pxa/acoustics/precomputedbandaudiosystem.h"

#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/pistonwaves.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/radiatormeasurement.h"
#include "pxa/dsp/excitationspectrumfilter.h"
#include "pxa/dsp/serialfilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>

namespace Pxa {

struct PrecomputedBandAudioSystem::Shared
{
    std::once_flag once;
    std::unique_ptr<const PrecomputedBandAudioSystem> band;
    std::uint64_t number = 0;
    std::atomic<std::uint64_t> alikeNumber{0};
};

namespace {

std::uint64_t nextFormNumber()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

PrecomputedBandAudioSystem::PrecomputedBandAudioSystem(AudioSystem system, FractionalOctaveBands bands, bool pointLanes)
    : m_system(std::move(system)), m_bands(std::move(bands)), m_pointLanes(pointLanes)
{
    evaluateChains();
    planMeasuredRadiators(nullptr);
    weighFrequencies();
}

PrecomputedBandAudioSystem::PrecomputedBandAudioSystem(AudioSystem system,
                                                       const PrecomputedBandAudioSystem &placedElsewhere)
    : m_system(std::move(system)), m_bands(placedElsewhere.m_bands), m_pointLanes(placedElsewhere.m_pointLanes)
{
    const std::vector<AudioSystem::Speaker> &speakers = m_system.speakers();
    const std::vector<AudioSystem::Speaker> &before = placedElsewhere.m_system.speakers();
    bool alike = speakers.size() == before.size() && placedElsewhere.m_inputFactors->size() == before.size();
    for (std::size_t s = 0; alike && s < speakers.size(); ++s)
        alike = speakers[s].radiators().size() == before[s].radiators().size();
    if (!alike) {
        evaluateChains();
        planMeasuredRadiators(nullptr);
        weighFrequencies();
        return;
    }
    // The speakers' inputs are other objects (a chain's key names its
    // speaker), their chains the same.
    for (std::size_t s = 0; s < speakers.size(); ++s) {
        for (uint32_t i = 0; i < speakers[s].radiators().size(); ++i) {
            const auto chain = placedElsewhere.m_chainResponses.find(before[s].input(i));
            if (chain != placedElsewhere.m_chainResponses.end())
                m_chainResponses.emplace(speakers[s].input(i), chain->second);
        }
    }
    m_inputFactors = placedElsewhere.m_inputFactors;
    planMeasuredRadiators(&placedElsewhere);
    weighFrequencies();
}

void PrecomputedBandAudioSystem::evaluateChains()
{
    const std::vector<double> &omegas = m_bands.frequencies;
    auto inputFactors = std::make_shared<std::vector<std::vector<AudioSystem::Pressures>>>();
    for (const AudioSystem::Speaker &speaker : m_system.speakers()) {
        std::vector<AudioSystem::Pressures> factors;
        for (uint32_t i = 0; i < speaker.radiators().size(); ++i) {
            const AudioSystem::Input key = speaker.input(i);
            auto it = m_chainResponses.find(key);
            if (it == m_chainResponses.end()) {
                const std::shared_ptr<SerialFilter> chain = m_system.chainFilter(key, true);
                AudioSystem::Pressures values(omegas.size());
                for (std::size_t k = 0; k < omegas.size(); ++k)
                    values[k] = chain->response(omegas[k]);
                it = m_chainResponses
                         .emplace(key, std::make_shared<const AudioSystem::Pressures>(std::move(values)))
                         .first;
            }
            AudioSystem::Pressures f = *it->second;
            if (const FilterPtr &filter = speaker.radiators()[i]->filter()) {
                for (std::size_t k = 0; k < omegas.size(); ++k)
                    f[k] *= filter->response(omegas[k]);
            }
            factors.push_back(std::move(f));
        }
        inputFactors->push_back(std::move(factors));
    }
    m_inputFactors = std::move(inputFactors);
}

void PrecomputedBandAudioSystem::weighFrequencies()
{
    const std::vector<double> &omegas = m_bands.frequencies;
    // AudioSystem::bandMean as weights: the trapezoids between neighbouring
    // frequencies over the band's width (the excitation grid's step where the
    // system has an excitation spectrum); one frequency has no width.
    const std::size_t n = omegas.size();
    m_weights.assign(n, 0.0);
    if (n > 1) {
        const double d = m_system.hasExcitationSpectrum() ? m_system.excitation()->grid().angularStep
                                                          : omegas[n - 1] - omegas[0];
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const double half = 0.5 * (omegas[k + 1] - omegas[k]) / d;
            m_weights[k] += half;
            m_weights[k + 1] += half;
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (!(omegas[k] > m_system.coherentThreshold()))
            m_coherent.push_back(k);
    }
    m_shared = std::make_shared<Shared>();
    m_shared->number = nextFormNumber();
}

const PrecomputedBandAudioSystem *PrecomputedBandAudioSystem::coherentBand() const
{
    const std::size_t c = m_coherent.size();
    if (c == 0 || c == m_bands.frequencies.size())
        return nullptr;
    std::call_once(m_shared->once, [this, c]() {
        // The coherent frequencies are the lowest of the band (those up to
        // the threshold), evaluated exactly as here.
        FractionalOctaveBands lowest = m_bands;
        lowest.frequencies.resize(c);
        m_shared->band = std::make_unique<const PrecomputedBandAudioSystem>(m_system, lowest, m_pointLanes);
    });
    return m_shared->band.get();
}

// A measured member of a composite: its measurement's band table and the
// point-independent factor its values are multiplied by (the input's chain
// and the composite's filter, the member's filter, the composite's gain and
// scale), per band frequency (shared with the forms of the system placed
// elsewhere, which compare them at once).
struct PrecomputedBandAudioSystem::MeasuredMember
{
    const Radiator *member;
    const RadiatorMeasurement *measurement;
    std::shared_ptr<const MeasurementBandTable> table;
    std::shared_ptr<const AudioSystem::Pressures> factors;
    // The member's frame from the system's: the speaker's, the composite's
    // and the member's placements in one (local = toMember x + offset).
    double toMember[3][3];
    Point offset;
};

namespace {

// The affine map of a chain of placements (outermost first) as a matrix and
// an offset: the chain is linear in directions, so the matrix's columns are
// the axes' directions through it, and the offset is where the origin goes.
void composePlacements(std::initializer_list<const Placement *> chain, double (&matrix)[3][3], Point &offset)
{
    const Point axes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int c = 0; c < 3; ++c) {
        Point d = axes[c];
        for (const Placement *placement : chain)
            d = placement->directionToLocal(d);
        matrix[0][c] = d.x;
        matrix[1][c] = d.y;
        matrix[2][c] = d.z;
    }
    offset = Point();
    for (const Placement *placement : chain)
        offset = placement->toLocal(offset);
}

} // namespace

struct PrecomputedBandAudioSystem::RadiatorPlan
{
    std::vector<MeasuredMember> members;
};

void PrecomputedBandAudioSystem::planMeasuredRadiators(const PrecomputedBandAudioSystem *placedElsewhere)
{
    const std::vector<double> &omegas = m_bands.frequencies;
    const std::shared_ptr<RadiatorEnvironment> &environment = m_system.environment();
    if (!environment || omegas.empty())
        return;
    m_omegaOverC.resize(omegas.size());
    for (std::size_t k = 0; k < omegas.size(); ++k)
        m_omegaOverC[k] = omegas[k] / environment->speedOfSound();
    if (environment->airAbsorption) {
        m_attenuationRates.resize(omegas.size());
        for (std::size_t k = 0; k < omegas.size(); ++k)
            m_attenuationRates[k] = environment->attenuationRate(omegas[k]);
    }
    // One band table per measurement, shared by every radiator built on it
    // (and by the forms of the system placed elsewhere).
    std::map<const RadiatorMeasurement *, std::shared_ptr<const MeasurementBandTable>> tables;
    if (placedElsewhere) {
        for (const auto &plans : placedElsewhere->m_plans) {
            for (const std::shared_ptr<const RadiatorPlan> &plan : plans) {
                if (!plan)
                    continue;
                for (const MeasuredMember &member : plan->members)
                    tables.emplace(member.measurement, member.table);
            }
        }
    }
    const std::vector<AudioSystem::Speaker> &speakers = m_system.speakers();
    m_plans.resize(speakers.size());
    for (std::size_t s = 0; s < speakers.size(); ++s) {
        const std::vector<CompositeRadiatorPtr> &radiators = speakers[s].radiators();
        m_plans[s].resize(radiators.size());
        for (std::size_t i = 0; i < radiators.size(); ++i) {
            const CompositeRadiator &composite = *radiators[i];
            auto plan = std::make_shared<RadiatorPlan>();
            bool measured = !composite.radiators().empty();
            for (const std::unique_ptr<Radiator> &member : composite.radiators()) {
                const auto *m = dynamic_cast<const MeasuredRadiator *>(member.get());
                if (!m || !m->measurement() || m->environment() != environment) {
                    measured = false;
                    break;
                }
                auto known = tables.find(m->measurement().get());
                if (known == tables.end())
                    known = tables.emplace(m->measurement().get(), m->measurement()->bandTable(m_bands)).first;
                if (!known->second || known->second->n != omegas.size()) {
                    measured = false;
                    break;
                }
                const std::size_t j = plan->members.size();
                const MeasuredMember *same = nullptr;
                if (placedElsewhere && s < placedElsewhere->m_plans.size() && i < placedElsewhere->m_plans[s].size()) {
                    const RadiatorPlan *before = placedElsewhere->m_plans[s][i].get();
                    if (before && j < before->members.size() && before->members[j].measurement == m->measurement().get())
                        same = &before->members[j];
                }
                MeasuredMember planned{member.get(), m->measurement().get(), known->second,
                                       same ? same->factors : nullptr, {}, {}};
                composePlacements({&speakers[s].placement(), &composite.placement(), &member->placement()},
                                  planned.toMember, planned.offset);
                if (!same) {
                    AudioSystem::Pressures factors = inputFactors(s, uint32_t(i));
                    const double gain = composite.gain() * composite.scale();
                    for (std::size_t k = 0; k < omegas.size(); ++k) {
                        std::complex<double> f = gain;
                        if (const FilterPtr &filter = member->filter())
                            f = filter->response(omegas[k]) * gain;
                        factors[k] *= f;
                    }
                    planned.factors = std::make_shared<const AudioSystem::Pressures>(std::move(factors));
                }
                plan->members.push_back(std::move(planned));
            }
            if (measured)
                m_plans[s][i] = std::move(plan);
        }
    }
    m_allPlanned.assign(speakers.size(), false);
    for (std::size_t s = 0; s < speakers.size(); ++s)
        m_allPlanned[s] = std::all_of(m_plans[s].begin(), m_plans[s].end(),
                                      [](const std::shared_ptr<const RadiatorPlan> &plan) { return bool(plan); });
}

namespace {

// A composite radiator's band responses at a point of its parent's frame:
// for the usual composite of one unfiltered piston, the piston's own values
// in a buffer of the thread, with the factor the composite applies to them
// (0 plus the member, times its gain and scale), left to the caller's pass;
// otherwise the composite's own evaluation, with no factor.
struct RadiatorBandValues
{
    const AudioSystem::Pressures &values;
    bool scaled;
    double factor;
};

RadiatorBandValues radiatorBandResponses(const CompositeRadiator &composite, const FractionalOctaveBands &bands,
                                         const Point &point)
{
    thread_local AudioSystem::Pressures buffer;
    const std::vector<std::unique_ptr<Radiator>> &members = composite.radiators();
    const auto *piston = members.size() == 1 && !members.front()->filter()
                             ? dynamic_cast<const PistonRadiator *>(members.front().get())
                             : nullptr;
    if (!piston) {
        buffer = composite.bandResponsesAt(bands, point);
        return {buffer, false, 1.0};
    }
    const Point local = composite.placement().toLocal(point);
    buffer.resize(bands.frequencies.size());
    piston->responsesInto(bands.frequencies, piston->placement().toLocal(local), buffer.data());
    return {buffer, true, composite.gain() * composite.scale()};
}

// A measured member's values at the band's frequencies in a direction, as
// the measurement's sample interpolates them, frequency k at index k stride.
void interpolateMeasured(const MeasurementBandTable &t, float theta, float phi, double *magnitudes, double *phases,
                         std::size_t stride)
{
    const MeasurementBandTable::Cell c = t.cellOf(theta, phi);
    const float *m0 = &t.magnitudes[c.node[0]], *m1 = &t.magnitudes[c.node[1]];
    const float *m2 = &t.magnitudes[c.node[2]], *m3 = &t.magnitudes[c.node[3]];
    const float *p0 = &t.phases[c.node[0]], *p1 = &t.phases[c.node[1]];
    const float *p2 = &t.phases[c.node[2]], *p3 = &t.phases[c.node[3]];
    const float pt = c.polarT, at = c.rowT;
    for (std::size_t k = 0; k < t.n; ++k) {
        const float magnitude =
            (1.0f - at) * ((1.0f - pt) * m0[k] + pt * m1[k]) + at * ((1.0f - pt) * m2[k] + pt * m3[k]);
        const float phase =
            (1.0f - at) * ((1.0f - pt) * p0[k] + pt * p1[k]) + at * ((1.0f - pt) * p2[k] + pt * p3[k]);
        phases[k * stride] = double(phase);
        magnitudes[k * stride] = double(magnitude);
    }
}

// A speaker's part of a point's level from its pressures at the band's
// frequencies (pressure(k)): the weighted powers at the incoherent
// frequencies (returned) and the pressures at the coherent ones.
template<typename Pressure>
double speakerPartOf(const std::vector<double> &weights, const std::vector<std::size_t> &coherentFrequencies,
                     std::size_t n, Pressure pressure, std::complex<double> *coherent)
{
    double incoherent = 0.0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::complex<double> p = pressure(k);
        if (next < coherentFrequencies.size() && coherentFrequencies[next] == k)
            coherent[next++] = p;
        else
            incoherent += weights[k] * std::norm(p);
    }
    return incoherent;
}

// Per thread: the interpolated values of one measured member at the band's
// frequencies.
struct MeasuredBuffers
{
    std::vector<double> phases, magnitudes;
    void resize(std::size_t n)
    {
        phases.resize(n);
        magnitudes.resize(n);
    }
};

} // namespace

const AudioSystem::Pressures &PrecomputedBandAudioSystem::inputFactors(std::size_t speaker, uint32_t radiator) const
{
    return m_inputFactors->at(speaker).at(radiator);
}

AudioSystem::Pressures PrecomputedBandAudioSystem::speakerPressure(const Point &point,
                                                                   const AudioSystem::Speaker &speaker) const
{
    const std::vector<AudioSystem::Speaker> &speakers = m_system.speakers();
    std::size_t s = 0;
    while (s < speakers.size() && speakers[s].identity() != speaker.identity())
        ++s;
    if (s == speakers.size())
        throw std::out_of_range("invalid map<K, T> key");
    AudioSystem::Pressures sum(m_bands.frequencies.size());
    speakerPressureInto(point, s, sum.data());
    return sum;
}

void PrecomputedBandAudioSystem::speakerPressureInto(const Point &point, std::size_t s,
                                                     std::complex<double> *sum) const
{
    const AudioSystem::Speaker &speaker = m_system.speakers()[s];
    const std::size_t n = m_bands.frequencies.size();
    if (inPointLanes(s)) {
        // As a map evaluates it among other points, to the bit.
        thread_local std::vector<double> re, im;
        re.resize(n);
        im.resize(n);
        measuredPressuresAtPoints(&point, 1, s, re.data(), im.data());
        for (std::size_t k = 0; k < n; ++k)
            sum[k] = {re[k], im[k]};
        return;
    }
    std::fill(sum, sum + n, std::complex<double>(0.0, 0.0));
    const Point local = speaker.placement().toLocal(point);
    thread_local MeasuredBuffers b;
    for (uint32_t i = 0; i < speaker.radiators().size(); ++i) {
        const CompositeRadiator &composite = *speaker.radiators()[i];
        const RadiatorPlan *plan = m_plans.empty() ? nullptr : m_plans[s][i].get();
        if (!plan) {
            const AudioSystem::Pressures &factors = inputFactors(s, i);
            const RadiatorBandValues r = radiatorBandResponses(composite, m_bands, local);
            // The composite's factor applied in the same pass.
            accumulateComplexProducts(factors.data(), r.values.data(), r.scaled ? &r.factor : nullptr, n, sum);
            continue;
        }
        // A composite of measured members: each member's measured values at
        // its direction, as MeasuredRadiator evaluates them, the frequency
        // interpolation taken from the band table.
        b.resize(n);
        for (const MeasuredMember &m : plan->members) {
            double r;
            float theta, phi;
            measuredDirections(m.toMember, m.offset, &point, 1, &r, &theta, &phi);
            if (r < 0.001)
                continue; // closer than 1 mm a measured radiator answers zeros
            interpolateMeasured(*m.table, theta, phi, b.magnitudes.data(), b.phases.data(), 1);
            accumulateMeasuredWaves(b.magnitudes.data(), b.phases.data(), m_omegaOverC.data(),
                                    m_attenuationRates.empty() ? nullptr : m_attenuationRates.data(), r,
                                    m.factors->data(), n, sum);
        }
    }
}

std::vector<double> PrecomputedBandAudioSystem::powerSpectrumAt(const Point &point) const
{
    const std::size_t speakers = m_system.speakers().size();
    const std::size_t n = m_bands.frequencies.size();
    thread_local std::vector<AudioSystem::Pressures> pressures;
    pressures.resize(speakers);
    for (std::size_t s = 0; s < speakers; ++s) {
        pressures[s].resize(n);
        speakerPressureInto(point, s, pressures[s].data());
    }
    std::vector<double> powers;
    AudioSystem::combinePowers(m_bands.frequencies, m_system.coherentThreshold(), pressures, powers);
    return powers;
}

void PrecomputedBandAudioSystem::speakerPressuresAtPoints(const Point *points, std::size_t count, std::size_t s,
                                                          double *re, double *im) const
{
    if (inPointLanes(s)) {
        measuredPressuresAtPoints(points, count, s, re, im);
        return;
    }
    const std::size_t n = m_bands.frequencies.size();
    thread_local AudioSystem::Pressures pressures;
    pressures.resize(n);
    for (std::size_t i = 0; i < count; ++i) {
        speakerPressureInto(points[i], s, pressures.data());
        for (std::size_t k = 0; k < n; ++k) {
            re[k * count + i] = pressures[k].real();
            im[k * count + i] = pressures[k].imag();
        }
    }
}

double PrecomputedBandAudioSystem::speakerPart(const Point &point, std::size_t s,
                                               std::complex<double> *coherent) const
{
    const std::size_t n = m_bands.frequencies.size();
    thread_local AudioSystem::Pressures pressures;
    pressures.resize(n);
    speakerPressureInto(point, s, pressures.data());
    return speakerPartOf(m_weights, m_coherent, n, [](std::size_t k) { return pressures[k]; }, coherent);
}

bool PrecomputedBandAudioSystem::inPointLanes(std::size_t s) const
{
    return m_pointLanes && !m_plans.empty() && m_allPlanned[s];
}

void PrecomputedBandAudioSystem::measuredPressuresAtPoints(const Point *points, std::size_t count, std::size_t s,
                                                           double *re, double *im) const
{
    const std::size_t n = m_bands.frequencies.size();
    std::fill(re, re + n * count, 0.0);
    std::fill(im, im + n * count, 0.0);
    const double *rates = m_attenuationRates.empty() ? nullptr : m_attenuationRates.data();
    for (const std::shared_ptr<const RadiatorPlan> &plan : m_plans[s]) {
        for (const MeasuredMember &m : plan->members)
            accumulateMeasuredMemberAtPoints(m.toMember, m.offset, *m.table, m.factors->data(), m_omegaOverC.data(),
                                             rates, points, count, re, im);
    }
}

void PrecomputedBandAudioSystem::speakerParts(const Point *points, std::size_t count, std::size_t s,
                                              double *incoherent, std::complex<double> *coherent) const
{
    const std::size_t n = m_bands.frequencies.size();
    const std::size_t c = m_coherent.size();
    if (!inPointLanes(s)) {
        for (std::size_t i = 0; i < count; ++i)
            incoherent[i] = speakerPart(points[i], s, coherent + i * c);
        return;
    }
    // A few lanes' worth of points at a time, so that the buffers stay in
    // the nearest cache.
    constexpr std::size_t kChunk = 64;
    thread_local std::vector<double> re, im;
    re.resize(kChunk * n);
    im.resize(kChunk * n);
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t m = std::min(kChunk, count - first);
        measuredPressuresAtPoints(points + first, m, s, re.data(), im.data());
        // As speakerPartOf point by point (the same operations on each
        // point's values, frequency after frequency), over the chunk's points
        // one frequency at a time.
        double sums[kChunk];
        std::fill(sums, sums + m, 0.0);
        std::size_t next = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double *x = re.data() + k * m;
            const double *y = im.data() + k * m;
            if (next < c && m_coherent[next] == k) {
                for (std::size_t i = 0; i < m; ++i)
                    coherent[(first + i) * c + next] = std::complex<double>(x[i], y[i]);
                ++next;
                continue;
            }
            const double w = m_weights[k];
            for (std::size_t i = 0; i < m; ++i)
                sums[i] += w * (x[i] * x[i] + y[i] * y[i]);
        }
        std::copy(sums, sums + m, incoherent + first);
    }
}

double PrecomputedBandAudioSystem::levelOfParts(double incoherent, const std::complex<double> *coherentSums) const
{
    double total = incoherent;
    for (std::size_t j = 0; j < m_coherent.size(); ++j)
        total += m_weights[m_coherent[j]] * std::norm(coherentSums[j]);
    return AudioSystem::levelOf(total);
}

double PrecomputedBandAudioSystem::splAt(const Point &point) const
{
    const std::size_t c = m_coherent.size();
    const std::size_t speakers = m_system.speakers().size();
    thread_local std::vector<std::complex<double>> sums, groupSums, part;
    sums.assign(c, {0.0, 0.0});
    groupSums.resize(c);
    part.resize(c);
    double incoherent = 0.0;
    for (std::size_t g = 0; g < speakerGroups(speakers); ++g) {
        double groupIncoherent = 0.0;
        std::fill(groupSums.begin(), groupSums.end(), std::complex<double>(0.0, 0.0));
        for (std::size_t s = firstSpeakerOfGroup(g, speakers); s < firstSpeakerOfGroup(g + 1, speakers); ++s) {
            const double one = speakerPart(point, s, part.data());
            addParts(1, c, &one, part.data(), &groupIncoherent, groupSums.data());
        }
        addParts(1, c, &groupIncoherent, groupSums.data(), &incoherent, sums.data());
    }
    return levelOfParts(incoherent, sums.data());
}

namespace {

bool samePlacement(const Placement &a, const Placement &b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z
           && a.mirrored == b.mirrored && a.sinPsi == b.sinPsi && a.cosPsi == b.cosPsi && a.sinTheta == b.sinTheta
           && a.cosTheta == b.cosTheta && a.sinPhi == b.sinPhi && a.cosPhi == b.cosPhi;
}

} // namespace

bool PrecomputedBandAudioSystem::bandAlike(const PrecomputedBandAudioSystem &other) const
{
    // A form's values never change after it is made: a pair found alike
    // stays alike (a form's number is never another's).
    const std::uint64_t number = other.m_shared->number;
    if (number == m_shared->number || m_shared->alikeNumber.load(std::memory_order_relaxed) == number)
        return true;
    const bool alike = m_bands.frequencies == other.m_bands.frequencies && m_weights == other.m_weights
                       && m_coherent == other.m_coherent && m_omegaOverC == other.m_omegaOverC
                       && m_attenuationRates == other.m_attenuationRates;
    if (alike)
        m_shared->alikeNumber.store(number, std::memory_order_relaxed);
    return alike;
}

void PrecomputedBandAudioSystem::addParts(std::size_t count, std::size_t coherentCount, const double *incoherent,
                                          const std::complex<double> *coherent, double *incoherentSums,
                                          std::complex<double> *coherentSums)
{
    for (std::size_t i = 0; i < count; ++i)
        incoherentSums[i] += incoherent[i];
    if (!coherent)
        return;
    for (std::size_t k = 0; k < count * coherentCount; ++k)
        coherentSums[k] += coherent[k];
}

bool PrecomputedBandAudioSystem::evaluatesAs(std::size_t s, const PrecomputedBandAudioSystem &other,
                                             std::size_t t) const
{
    if (s >= m_plans.size() || t >= other.m_plans.size())
        return false;
    if (!bandAlike(other))
        return false;
    const AudioSystem::Speaker &a = m_system.speakers()[s];
    const AudioSystem::Speaker &b = other.m_system.speakers()[t];
    if (!samePlacement(a.placement(), b.placement()) || m_plans[s].size() != other.m_plans[t].size())
        return false;
    for (std::size_t i = 0; i < m_plans[s].size(); ++i) {
        const RadiatorPlan *p = m_plans[s][i].get();
        const RadiatorPlan *q = other.m_plans[t][i].get();
        if (!p || !q || p->members.size() != q->members.size()
            || !samePlacement(a.radiators()[i]->placement(), b.radiators()[i]->placement()))
            return false;
        for (std::size_t j = 0; j < p->members.size(); ++j) {
            const MeasuredMember &x = p->members[j];
            const MeasuredMember &y = q->members[j];
            // Both systems hold their measurements: equal addresses are the
            // same measurement.
            if (x.measurement != y.measurement || !samePlacement(x.member->placement(), y.member->placement())
                || (x.factors != y.factors && *x.factors != *y.factors))
                return false;
        }
    }
    return true;
}

} // namespace Pxa
