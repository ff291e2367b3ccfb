/*
 * Makes a precomputed form once per key and shares it between the tasks that ask for it. A task
 * finds or adds the key's entry under the mutex, then makes the form in the entry's call_once
 * outside it, so different keys can be made in parallel. makeForm prefers a seed taken from the
 * previous model's forms over a fresh construction. The made flag lets the next model's
 * constructor collect finished forms without waiting for running ones.
 */
#include "pxl/soundfield/curvebandforms.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>
#include <tuple>
#include <utility>

#include "pxa/acoustics/precomputedbandaudiosystem.h"

namespace Pxl {

namespace {

// The entry of the key, made empty when there is none: its form is made
// outside the lock, once.
template <typename Entries, typename Key>
typename Entries::mapped_type curveFormEntry(QMutex &mutex, Entries &entries, const Key &key)
{
    QMutexLocker lock(&mutex);
    typename Entries::mapped_type &slot = entries[key];
    if (!slot)
        slot = std::make_shared<typename Entries::mapped_type::element_type>();
    // The caller gets its own shared pointer, so it can use the entry after the lock is released.
    return slot;
}

// The forms made so far of the entries.
template <typename Entries, typename Seeds>
void curveFormSeeds(const Entries &entries, Seeds &seeds)
{
    for (const auto &[key, entry] : entries) {
        // The acquire pairs with the release store after form is written, so a true flag means
        // form can be read without the once flag. A form still being made is skipped and gives no
        // seed.
        if (entry && entry->made.load(std::memory_order_acquire) && entry->form)
            seeds.emplace(key, entry->form);
    }
}

} // namespace

CurveBandForms::CurveBandForms(Pxa::AudioSystem system, quint64 model) : m_system(std::move(system)), m_model(model)
{
}

CurveBandForms::CurveBandForms(Pxa::AudioSystem system, quint64 model, QByteArray key, const CurveBandForms *before)
    : m_system(std::move(system)), m_model(model), m_key(std::move(key))
{
    // Objects made without a key have an empty one, and two empty keys must not count as a match.
    if (!before || m_key.isEmpty() || before->m_key != m_key)
        return;
    // Tasks may still be adding entries to the earlier object or taking its seeds.
    QMutexLocker lock(&before->m_mutex);
    curveFormSeeds(before->m_entries, m_bandSeeds);
    curveFormSeeds(before->m_spectrumEntries, m_spectrumSeeds);
    // Seeds before had not used yet (no curve asked for them on its model).
    m_bandSeeds.insert(before->m_bandSeeds.begin(), before->m_bandSeeds.end());
    m_spectrumSeeds.insert(before->m_spectrumSeeds.begin(), before->m_spectrumSeeds.end());
}

template <typename Seeds, typename Key, typename Fresh>
CurveBandForms::Seed CurveBandForms::makeForm(Seeds &seeds, const Key &key, Fresh fresh)
{
    Seed seed;
    {
        // The lock covers only taking the seed, not the long construction. If constructing from
        // the seed throws, the seed is gone and the next attempt makes the form afresh.
        QMutexLocker lock(&m_mutex);
        const auto found = seeds.find(key);
        if (found != seeds.end()) {
            seed = std::move(found->second);
            seeds.erase(found);
        }
    }
    if (seed)
        return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_system, *seed);
    return fresh();
}

CurveBandForms::~CurveBandForms() = default;

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> CurveBandForms::form(const Pxa::FractionalOctaveBands &band)
{
    const BandKey key = std::make_tuple(band.firstBand, band.bandsPerOctave, band.frequencies);
    const std::shared_ptr<Entry> entry = curveFormEntry(m_mutex, m_entries, key);
    // If making the form throws, the once flag stays unset and made stays false, so the next
    // caller runs this again.
    std::call_once(entry->once, [this, &entry, &band, &key]() {
        entry->form = makeForm(m_bandSeeds, key, [this, &band]() {
            return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_system, band);
        });
        entry->made.store(true, std::memory_order_release);
    });
    return entry->form;
}

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> CurveBandForms::spectrumForm(const std::vector<double> &omegas)
{
    const std::shared_ptr<Entry> entry = curveFormEntry(m_mutex, m_spectrumEntries, omegas);
    std::call_once(entry->once, [this, &entry, &omegas]() {
        entry->form = makeForm(m_spectrumSeeds, omegas, [this, &omegas]() {
            Pxa::FractionalOctaveBands frequencies(0, 0, 1);
            // The constructor's arguments are only placeholders: the band scheme and the
            // frequencies are overwritten before the form is made.
            frequencies.bandsPerOctave = 0;
            frequencies.frequencies = omegas;
            return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_system, std::move(frequencies));
        });
        entry->made.store(true, std::memory_order_release);
    });
    return entry->form;
}

} // namespace Pxl
