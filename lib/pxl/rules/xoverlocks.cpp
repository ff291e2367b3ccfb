#include "pxl/rules/xoverlocks.h"

#include "pxa/preset/dpreset.h"
#include "pxl/rules/developerpresetdescription.h"

namespace Pxl {

QList<Pxa::TIAddr> lockedItemPatterns(const Pxa::TIAddr &lockAddress, const Pxa::DPreset &preset)
{
    return {};
}

QList<LockRequirement> lockRequiredValues(const Pxa::TIAddr &lockAddress, const Pxa::DPreset &preset)
{
    return {};
}

void lockErrors(const Pxa::DPreset &preset, QList<Pxa::PresetError> &errors)
{
}

void releaseBrokenLocks(Pxa::DPreset &preset)
{
}

void rebuildXoverLocks(Pxa::DPreset &preset, const QVector<int> &inputTypes)
{
}

void rebuildLocksForTypeChange(Pxa::DPreset &preset, const Pxa::TIAddr &inputTypeAddress, int inputType)
{
}

bool DeveloperPresetDescription::applyLock(Pxa::DPreset &preset, const Pxa::TIAddr &changedAddress, const Pxa::TIAddr &lockAddress, const QVariant &value)
{
    return false;
}

} // namespace Pxl
