#pragma once

#include "pxa/acoustics/audiosystem.h"
#include "pxa/dsp/fractionaloctavebands.h"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Pxa {

// An audio system with the chain of every speaker input evaluated once at the
// frequencies of a fractional-octave band scheme, together with the filter of
// the input's own radiator (neither depends on the point), for SPL maps. A
// snapshot: later changes of the system's filters are not seen. Evaluation is
// read-only and may run on any number of threads at once.
class PrecomputedBandAudioSystem
{
public:
    // Composites of measured members are evaluated in lanes across points
    // (pointLanes) or point by point in lanes across the band's frequencies
    // (the same numbers within about 1e-12 relative; for comparisons).
    PrecomputedBandAudioSystem(AudioSystem system, FractionalOctaveBands bands, bool pointLanes = true);
    // The form of a system that is placedElsewhere's system with its
    // speakers (and their radiators and members) standing and turned
    // elsewhere, and nothing else changed: the same speakers in the same
    // order with the same radiators, members, filters, gains and
    // measurements, the same chains before them, the same air and
    // coherence. The chains' values, the radiators' factors and the
    // measurements' tables are taken from placedElsewhere (they do not
    // depend on where anything stands); only the placements are worked out
    // again. The same numbers as a form made afresh of the system, as long
    // as the caller's promise holds (a system of other speakers or radiator
    // counts is made afresh).
    PrecomputedBandAudioSystem(AudioSystem system, const PrecomputedBandAudioSystem &placedElsewhere);

    AudioSystem::Pressures speakerPressure(const Point &point, const AudioSystem::Speaker &speaker) const;
    // The pressure of speaker s (its index in the system) at a point, into
    // sum (n values, overwritten).
    void speakerPressureInto(const Point &point, std::size_t s, std::complex<double> *sum) const;
    std::vector<double> powerSpectrumAt(const Point &point) const;
    // The pressures of speaker s at count points, frequency after frequency
    // (re[k count + i], im[k count + i]): the values speakerPressureInto
    // gives point by point (to the bit), a speaker of measured composites in
    // lanes across the points.
    void speakerPressuresAtPoints(const Point *points, std::size_t count, std::size_t s, double *re,
                                  double *im) const;
    // The level (dB) at a point: the band mean of the speakers' powers, where
    // the pressures add as complex values at the coherent frequencies (up to
    // the system's coherence threshold) and as powers above it. Each
    // speaker's part is worked out on its own (speakerPart) and the parts are
    // summed in groups of speakers (see kSpeakerGroupSize), so that a level
    // made of parts, or of groups' sums, kept from an earlier evaluation is
    // the same number as one evaluated afresh.
    double splAt(const Point &point) const;

    // Every level adds the speakers' parts in groups of this many
    // consecutive speakers (the last group may hold fewer), in speaker order
    // within a group starting from zero, and then the groups' sums in group
    // order starting from zero (addParts for each addition). A map that
    // keeps each group's sums adds, after a change of one speaker, that
    // speaker's group and the other groups' kept sums instead of every
    // speaker's part: the same number.
    static constexpr std::size_t kSpeakerGroupSize = 16;
    static std::size_t speakerGroups(std::size_t speakers)
    {
        return (speakers + kSpeakerGroupSize - 1) / kSpeakerGroupSize;
    }
    // The speakers [first, last) of group g of that many speakers.
    static std::size_t firstSpeakerOfGroup(std::size_t g, std::size_t speakers)
    {
        return std::min(speakers, g * kSpeakerGroupSize);
    }
    // Adds the parts of count points (incoherent[i]; coherent values
    // coherentCount per point, point after point, none when coherent is null)
    // to the sums of the same layout.
    static void addParts(std::size_t count, std::size_t coherentCount, const double *incoherent,
                         const std::complex<double> *coherent, double *incoherentSums,
                         std::complex<double> *coherentSums);

    // The band frequencies at which pressures add coherently.
    std::size_t coherentCount() const { return m_coherent.size(); }
    // Speaker s's part of a point's level: its powers at the incoherent
    // frequencies weighted for the band mean (returned) and its pressures at
    // the coherent ones (coherentCount values into coherent).
    double speakerPart(const Point &point, std::size_t s, std::complex<double> *coherent) const;
    // Speaker s's parts at count points: incoherent[i] and the coherent
    // values of point i at coherent + i coherentCount, the same numbers as
    // speakerPart point by point (to the bit). A speaker of measured
    // composites is evaluated in lanes across the points (a narrow band
    // fills no lanes across its frequencies, and a broad one interpolates the
    // measurement point after point otherwise), a single point too; others
    // point by point.
    void speakerParts(const Point *points, std::size_t count, std::size_t s, double *incoherent,
                      std::complex<double> *coherent) const;
    // The level (dB) from the summed incoherent parts of all speakers and the
    // sums of their coherent pressures (coherentCount values).
    double levelOfParts(double incoherent, const std::complex<double> *coherentSums) const;
    // The band form over this band's coherent frequencies alone (the lowest
    // ones), made once when first asked (from any thread); null when every
    // frequency or none is coherent. Speaker s's coherent values from it are
    // the same numbers as here (to the bit) when coherentApart(s): a map that
    // keeps a speaker's incoherent part only evaluates its coherent values
    // there.
    const PrecomputedBandAudioSystem *coherentBand() const;
    bool coherentApart(std::size_t s) const { return inPointLanes(s); }
    // True when speaker s of this system gives at every point exactly the
    // part that speaker t of other gives: both are composites of measured
    // members, placed alike, on the same measurements, with equal factors at
    // the same frequencies, in the same air and with the same coherence.
    // Cheap when asked for many speakers of the same two forms: whether their
    // frequencies, weights and air are alike is worked out once per pair.
    bool evaluatesAs(std::size_t s, const PrecomputedBandAudioSystem &other, std::size_t t) const;

    const AudioSystem &system() const { return m_system; }
    const FractionalOctaveBands &bands() const { return m_bands; }
    // The chain of every speaker input at the band's frequencies (shared
    // with the forms of the system placed elsewhere).
    const std::map<AudioSystem::Input, std::shared_ptr<const AudioSystem::Pressures>> &chainResponses() const
    {
        return m_chainResponses;
    }

    struct MeasuredMember;
    struct RadiatorPlan;

private:
    // Per speaker and radiator: stored chain times the radiator's filter.
    const AudioSystem::Pressures &inputFactors(std::size_t speaker, uint32_t radiator) const;
    // Whether speaker s is evaluated in lanes across points.
    bool inPointLanes(std::size_t s) const;
    // The pressures of speaker s (every radiator planned) at count points,
    // frequency after frequency: re[k count + i], im[k count + i].
    void measuredPressuresAtPoints(const Point *points, std::size_t count, std::size_t s, double *re,
                                   double *im) const;
    // The chain of every speaker input and the input factors, at the band's
    // frequencies.
    void evaluateChains();
    // Radiator plans; the tables and members' factors of placedElsewhere's
    // plans are taken where given (see the constructor).
    void planMeasuredRadiators(const PrecomputedBandAudioSystem *placedElsewhere);
    void weighFrequencies();

    AudioSystem m_system;
    FractionalOctaveBands m_bands;
    bool m_pointLanes;
    std::map<AudioSystem::Input, std::shared_ptr<const AudioSystem::Pressures>> m_chainResponses;
    // Per speaker and radiator (shared with the forms of the system placed
    // elsewhere, never null).
    std::shared_ptr<const std::vector<std::vector<AudioSystem::Pressures>>> m_inputFactors;
    // Per speaker and radiator: how a composite of measured members is
    // evaluated at the band's frequencies (null: by its own evaluation).
    std::vector<std::vector<std::shared_ptr<const RadiatorPlan>>> m_plans;
    // Per speaker: every radiator has a plan.
    std::vector<bool> m_allPlanned;
    // Per band frequency: the wave number's factor omega / c and the air's
    // attenuation rate (empty without air absorption).
    std::vector<double> m_omegaOverC;
    std::vector<double> m_attenuationRates;
    // The band mean's weight of each frequency's power, and the frequencies
    // (indices) at which pressures add coherently.
    std::vector<double> m_weights;
    std::vector<std::size_t> m_coherent;
    // What a form and its copies share: the coherent band, made once, and
    // for evaluatesAs the form's number (every form made has its own, never
    // used again) and the number of the last form whose frequencies, weights
    // and air were found alike (0: none yet).
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool bandAlike(const PrecomputedBandAudioSystem &other) const;
};

} // namespace Pxa
