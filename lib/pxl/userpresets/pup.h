#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/core/exception.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class DCRUniversal;

// User presets (preset type 6501) hold what their base preset, a developer
// preset stored on the same device, leaves open to the user. These operations
// tie a user preset to its base preset.
namespace Pup {

class UserPresetError : public Pxa::Exception
{
public:
    explicit UserPresetError(const QString &message);
};

// Children copied per special EQ, special filter, output and limiter.
const QStringList &eqValueTags();
const QStringList &filterValueTags();
const QStringList &outputLimitTags();
const QStringList &rmsLimiterTags();
const QStringList &peakLimiterTags();

// device/input[*], device/output[*]
const Pxa::TIBA &channelPatterns();
// The values a user edits, in the order they are copied.
const Pxa::TIBA &userValuePatterns();
// The values two presets must share to have the same structure.
const Pxa::TIBA &structurePatterns();

// Reshapes the user preset's lists to the base preset; values that stay keep theirs.
void adaptUserPresetToBasePreset(Pxa::DPreset &user, const Pxa::DPreset &base);
// Writes the user's values into the base preset; throws UserPresetError.
void applyToBasePreset(const Pxa::DPreset &user, Pxa::DPreset &base);
// Resets the user preset to what the base preset holds; throws UserPresetError.
void restoreDefaultValues(Pxa::DPreset &user, const Pxa::DPreset &base);
// Empty when the user preset fits the base preset, else the first mismatch.
QString verifyStructure(const Pxa::DPreset &user, const Pxa::DPreset &base);
void setBasePreset(Pxa::DPreset &user, const QString &baseName, int presetIndex);
// The base preset's slot: index device/base/preset-idx, up 0, bank 0.
Pxa::PresetInfoList::Index basePresetAddr(const Pxa::DPreset &user);
// The biquads that a user output filter occupies in the base preset's output:
// the output's user EQs first, one each, then each special filter of the base
// output with (max-order + 1) / 2. Empty without a base preset in the context.
QVector<int> baseBiquadIndexes(const Pxa::DPreset &user, const Pxa::TIAddr &filterAddr);
bool hasSameStructure(const Pxa::DPreset &a, const Pxa::DPreset &b);
// Converts the preset to its binary image and back, so that every value holds
// what the device would store.
void normalizeThroughBinary(Pxa::DPreset &preset, const DCRUniversal &repo);
// True when an input uses a source that the device chooses itself.
bool hasUserInput(const Pxa::DPreset &preset);

} // namespace Pup
} // namespace Pxl
