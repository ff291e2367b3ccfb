#include "pxl/soundfield/curvebandforms.h"

#include <QMutexLocker>

#include <tuple>
#include <utility>

#include "pxa/acoustics/precomputedaudiosystem.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"

namespace Pxl {

CurveBandForms::CurveBandForms(Pxa::AudioSystem system) : m_system(std::move(system)) {}

CurveBandForms::~CurveBandForms() = default;

std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> CurveBandForms::form(const Pxa::FractionalOctaveBands &band)
{
    std::shared_ptr<Entry> entry;
    {
        QMutexLocker lock(&m_mutex);
        std::shared_ptr<Entry> &slot = m_entries[std::make_tuple(band.firstBand, band.bandsPerOctave, band.frequencies)];
        if (!slot)
            slot = std::make_shared<Entry>();
        entry = slot;
    }
    std::call_once(entry->once, [this, &entry, &band]() {
        entry->form = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(m_system, band);
    });
    return entry->form;
}

std::shared_ptr<const Pxa::PrecomputedAudioSystem> CurveBandForms::spectrumForm(const std::vector<double> &omegas)
{
    std::shared_ptr<SpectrumEntry> entry;
    {
        QMutexLocker lock(&m_mutex);
        std::shared_ptr<SpectrumEntry> &slot = m_spectrumEntries[omegas];
        if (!slot)
            slot = std::make_shared<SpectrumEntry>();
        entry = slot;
    }
    std::call_once(entry->once, [this, &entry, &omegas]() {
        entry->form = std::make_shared<const Pxa::PrecomputedAudioSystem>(m_system, omegas);
    });
    return entry->form;
}

} // namespace Pxl
