/*
 * Decides whether a preset fits its device: four resources must stay within budget and no other
 * row may hold a crossover preset with the same key. The resources read the preset back through
 * this usage whenever fits() asks, while the duplicate check runs in the constructor.
 */
#include "pxl/dspresources/presetresourceusage.h"

#include <cmath>
#include <variant>

#include "pxa/preset/dpreset.h"
#include "pxl/dspresources/presetlistrows.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"

namespace Pxl {

namespace {

constexpr int CrossoverPresetTypeId = 4000;

Pxa::XoverPresetInfoList::Info infoAt(const Pxa::DPreset &preset, int row)
{
    return xoverPresetInfoFromPreset(preset, Pxa::XoverPresetInfoList::Location(std::in_place_index<1>, row));
}

bool holds(const AbstractResource &resource)
{
    // 32 of 32 gives 1.0 and holds, 33 of 32 does not; a capacity of zero gives infinity or NaN
    // and fails.
    const double quotient = double(resource.required()) / double(resource.available());
    return std::isfinite(quotient) && quotient <= 1.0;
}

} // namespace

const Pxa::DPreset &AbstractResource::preset() const
{
    return m_usage->preset();
}

PresetResourceUsage::PresetResourceUsage(const Pxa::DPreset *preset, PresetListRows *model, int row)
    : m_preset(preset)
    , m_model(model)
    , m_row(row)
    , m_duplicateKey(false)
    , m_delayMem(this)
    , m_firTaps(this)
    , m_biquads(this)
    , m_inputs(this)
{
    // Needs the preset, model and row set above.
    m_duplicateKey = hasDuplicateKey();
}

bool PresetResourceUsage::hasDuplicateKey() const
{
    if (!m_model || m_preset->presetTypeId() != CrossoverPresetTypeId)
        return false;
    const Pxa::XoverPresetInfoList::Info own = infoAt(*m_preset, -1);
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // The preset's own row would otherwise match itself.
        if (r == m_row)
            continue;
        const Pxa::DPreset *other = m_model->presetAt(r);
        // A row whose preset does not parse has no key.
        if (!other)
            continue;
        if (other->presetTypeId() != CrossoverPresetTypeId)
            return false;
        if (Pxa::XoverPresetInfoList::Info::sameKey(own, infoAt(*other, r)))
            return true;
    }
    return false;
}

bool PresetResourceUsage::fits() const
{
    return holds(m_firTaps) && holds(m_biquads) && holds(m_inputs) && holds(m_delayMem) && !m_duplicateKey;
}

} // namespace Pxl
