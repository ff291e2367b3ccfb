#include "pxl/soundfield/curvebandforms.h"

#include <QMutex>
#include <QMutexLocker>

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
    return slot;
}

} // namespace

CurveBandForms::CurveBandForms(Pxa::AudioSystem system, quint64 model) : m_system(std::move(system)), m_model(model)
{
}

CurveBandForms::~CurveBandForms() = default;

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> CurveBandForms::form(const Pxa::FractionalOctaveBands &band)
{
    const std::shared_ptr<Entry> entry =
        curveFormEntry(m_mutex, m_entries, std::make_tuple(band.firstBand, band.bandsPerOctave, band.frequencies));
    std::call_once(entry->once, [this, &entry, &band]() {
        entry->form = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_system, band);
    });
    return entry->form;
}

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> CurveBandForms::spectrumForm(const std::vector<double> &omegas)
{
    const std::shared_ptr<Entry> entry = curveFormEntry(m_mutex, m_spectrumEntries, omegas);
    std::call_once(entry->once, [this, &entry, &omegas]() {
        Pxa::FractionalOctaveBands frequencies(0, 0, 1);
        frequencies.bandsPerOctave = 0;
        frequencies.frequencies = omegas;
        entry->form = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_system, std::move(frequencies));
    });
    return entry->form;
}

} // namespace Pxl
