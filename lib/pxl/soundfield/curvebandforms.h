#pragma once

#include <QByteArray>
#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/dsp/fractionaloctavebands.h"

namespace Pxa {
class PrecomputedBandAudioSystem;
} // namespace Pxa

namespace Pxl {

// The forms of one model that the curves of that model share: the curves of
// several areas ask for the same bands (band curves) or the same frequencies
// (level curves), and a form (the chains, the members' filters and the
// measured members' tables at its frequencies) costs far more than
// evaluating an area's points on it. The first task that asks for a form
// makes it; a task asking for it meanwhile waits for that one. The forms live
// as long as this object (the curves running on the model hold it).
// Thread-safe.
class CurveBandForms
{
public:
    // The forms of the system of a model (its build number, 0 where none is
    // told).
    explicit CurveBandForms(Pxa::AudioSystem system, quint64 model = 0);
    // The forms of a model after the model of `before`, with the key of
    // what its forms are made from besides where its systems stand (its
    // build's level key, AudioSystemRoutingBuilder::ExtendedSystem::levelKey,
    // and the systems of its speakers in their order): when both keys are
    // equal (and not empty) the models differ only in where their systems
    // stand and how they are turned, and each form `before` made is the seed
    // of the same form here (Pxa::PrecomputedBandAudioSystem's
    // constructor from a system placed elsewhere: the chains, factors and
    // tables are taken, not evaluated again). `before` is not kept; the
    // seeds it gave go once their forms are made.
    CurveBandForms(Pxa::AudioSystem system, quint64 model, QByteArray key, const CurveBandForms *before);
    ~CurveBandForms();
    CurveBandForms(const CurveBandForms &) = delete;
    CurveBandForms &operator=(const CurveBandForms &) = delete;

    const Pxa::AudioSystem &system() const { return m_system; }
    quint64 model() const { return m_model; }
    const QByteArray &key() const { return m_key; }
    // The form of the band on the model. Throws what the form's construction
    // throws (the next caller then tries again).
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form(const Pxa::FractionalOctaveBands &band);
    // The form of the model at the angular frequencies, for level curves: a
    // band form whose frequencies are these, of no band scheme (its bands per
    // octave are 0, so no measurement takes them for bands of its own). Throws
    // as form().
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> spectrumForm(const std::vector<double> &omegas);

private:
    struct Entry
    {
        std::once_flag once;
        std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form;
        // Set once form is (with the release of the write).
        std::atomic<bool> made{false};
    };
    using BandKey = std::tuple<int, int, std::vector<double>>;
    using Seed = std::shared_ptr<const Pxa::PrecomputedBandAudioSystem>;

    // The form from the seed of the key (taken out) or afresh.
    template <typename Seeds, typename Key, typename Fresh>
    Seed makeForm(Seeds &seeds, const Key &key, Fresh fresh);

    const Pxa::AudioSystem m_system;
    const quint64 m_model;
    const QByteArray m_key;
    mutable QMutex m_mutex;
    std::map<BandKey, std::shared_ptr<Entry>> m_entries;
    std::map<std::vector<double>, std::shared_ptr<Entry>> m_spectrumEntries;
    std::map<BandKey, Seed> m_bandSeeds;
    std::map<std::vector<double>, Seed> m_spectrumSeeds;
};

} // namespace Pxl
