#include "pxl/rules/presetrepair.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

QList<Pxa::PresetError> repairPresetErrors(Pxa::DPreset &preset, const QList<Pxa::PresetError> &errors)
{
    return {};
}

void repairValueRange(Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
}

bool repairRuleError(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses)
{
    return false;
}

bool repairAmplifierItem(Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    return false;
}

bool repairStructureError(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses)
{
    return false;
}

bool repairMissingReference(Pxa::DPreset &preset, const QList<Pxa::TIAddr> &addresses)
{
    return false;
}

int intValueAtOr(const Pxa::DPreset &preset, const Pxa::TIAddr &address, int defaultValue)
{
    return 0;
}

} // namespace Pxl
