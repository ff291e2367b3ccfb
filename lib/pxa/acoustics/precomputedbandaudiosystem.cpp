#include "pxa/acoustics/precomputedbandaudiosystem.h"

#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/pistonwaves.h"
#include "pxa/dsp/serialfilter.h"

namespace Pxa {

PrecomputedBandAudioSystem::PrecomputedBandAudioSystem(AudioSystem system, FractionalOctaveBands bands)
    : m_system(std::move(system)), m_bands(std::move(bands))
{
    const std::vector<double> &omegas = m_bands.frequencies;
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
                it = m_chainResponses.emplace(key, std::move(values)).first;
            }
            AudioSystem::Pressures f = it->second;
            if (const FilterPtr &filter = speaker.radiators()[i]->filter()) {
                for (std::size_t k = 0; k < omegas.size(); ++k)
                    f[k] *= filter->response(omegas[k]);
            }
            factors.push_back(std::move(f));
        }
        m_inputFactors.push_back(std::move(factors));
    }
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

} // namespace

const AudioSystem::Pressures &PrecomputedBandAudioSystem::inputFactors(std::size_t speaker, uint32_t radiator) const
{
    return m_inputFactors.at(speaker).at(radiator);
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
    const std::size_t n = m_bands.frequencies.size();
    AudioSystem::Pressures sum(n, {0.0, 0.0});
    const Point local = speaker.placement().toLocal(point);
    for (uint32_t i = 0; i < speaker.radiators().size(); ++i) {
        const AudioSystem::Pressures &factors = inputFactors(s, i);
        const RadiatorBandValues r = radiatorBandResponses(*speaker.radiators()[i], m_bands, local);
        // The composite's factor applied in the same pass.
        accumulateComplexProducts(factors.data(), r.values.data(), r.scaled ? &r.factor : nullptr, n, sum.data());
    }
    return sum;
}

std::vector<double> PrecomputedBandAudioSystem::powerSpectrumAt(const Point &point) const
{
    std::vector<AudioSystem::Pressures> pressures;
    pressures.reserve(m_system.speakers().size());
    for (const AudioSystem::Speaker &s : m_system.speakers())
        pressures.push_back(speakerPressure(point, s));
    std::vector<double> powers;
    AudioSystem::combinePowers(m_bands.frequencies, m_system.coherentThreshold(), pressures, powers);
    return powers;
}

double PrecomputedBandAudioSystem::splAt(const Point &point) const
{
    return AudioSystem::levelOf(m_system.bandMean(m_bands.frequencies, powerSpectrumAt(point)));
}

} // namespace Pxa
