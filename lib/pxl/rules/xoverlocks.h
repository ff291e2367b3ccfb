#pragma once

#include <QList>
#include <QVariant>
#include <QVector>

#include "pxa/tree/preseterror.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// One value that a lock forces when it is switched on.
struct LockRequirement
{
    Pxa::TIAddr address;
    QVariant value;
};

// DeveloperPresetDescription::applyLock is defined beside these.
QList<Pxa::TIAddr> lockedItemPatterns(const Pxa::TIAddr &lockAddress, const Pxa::DPreset &preset);
QList<LockRequirement> lockRequiredValues(const Pxa::TIAddr &lockAddress, const Pxa::DPreset &preset);
void lockErrors(const Pxa::DPreset &preset, QList<Pxa::PresetError> &errors);
void releaseBrokenLocks(Pxa::DPreset &preset);
// inputTypes: one input type per output, by output index.
void rebuildXoverLocks(Pxa::DPreset &preset, const QVector<int> &inputTypes);
void rebuildLocksForTypeChange(Pxa::DPreset &preset, const Pxa::TIAddr &inputTypeAddress, int inputType);

} // namespace Pxl
