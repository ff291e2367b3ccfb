#include "pxl/soundfield/curvebandforms.h"

#include <QMutexLocker>

#include <tuple>
#include <utility>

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
        ++m_made;
    });
    return entry->form;
}

} // namespace Pxl
