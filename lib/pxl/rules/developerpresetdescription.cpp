#include "pxl/rules/developerpresetdescription.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

DeveloperPresetDescription::DeveloperPresetDescription()
    : Pxa::PresetDescription(nullptr)
{
}

DeveloperPresetDescription::~DeveloperPresetDescription() = default;

bool DeveloperPresetDescription::setValue(Pxa::DPreset &preset, const Pxa::TIAddr &address,
                                          const QVariant &value)
{
    return writeItem(preset, address, value);
}

void DeveloperPresetDescription::setChildCount(Pxa::DPreset &preset, const Pxa::TIAddr &parentAddress,
                                               const QString &tag, int n)
{
    Pxa::PresetDescription::setChildCount(preset, parentAddress, tag, n);
}

QList<Pxa::PresetError> DeveloperPresetDescription::presetErrors(const Pxa::DPreset &preset) const
{
    return Pxa::PresetDescription::presetErrors(preset);
}

QPair<double, double> DeveloperPresetDescription::recommendedRange(const Pxa::DPreset &preset,
                                                                   const Pxa::TIAddr &address) const
{
    return Pxa::PresetDescription::recommendedRange(preset, address);
}

Pxa::TIBA DeveloperPresetDescription::rangeDependents(const Pxa::TIAddr &address) const
{
    return Pxa::PresetDescription::rangeDependents(address);
}

bool DeveloperPresetDescription::writeItem(Pxa::DPreset &preset, const Pxa::TIAddr &address,
                                           const QVariant &value)
{
    return Pxa::PresetDescription::setValue(preset, address, value);
}

bool DeveloperPresetDescription::writeAll(Pxa::DPreset &preset, const Pxa::TIBA &patterns,
                                          const QVariant &value)
{
    bool changed = false;
    for (const Pxa::TIAddr &address : preset.addressesMatching(patterns))
        changed = writeItem(preset, address, value) || changed;
    return changed;
}

} // namespace Pxl
