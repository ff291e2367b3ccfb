#include "pxl/userpresets/pup.h"

#include "pxa/preset/dpreset.h"

// The operations below are being built; each fails loudly until then.

namespace Pxl {
namespace Pup {

namespace {
[[noreturn]] void notBuilt(const char *name)
{
    throw Pxa::Exception(QStringLiteral("%1: not built yet").arg(QLatin1String(name)));
}
} // namespace

UserPresetError::UserPresetError(const QString &message) : Pxa::Exception(message) {}

const QStringList &eqValueTags() { notBuilt("eqValueTags"); }
const QStringList &filterValueTags() { notBuilt("filterValueTags"); }
const QStringList &outputLimitTags() { notBuilt("outputLimitTags"); }
const QStringList &rmsLimiterTags() { notBuilt("rmsLimiterTags"); }
const QStringList &peakLimiterTags() { notBuilt("peakLimiterTags"); }
const Pxa::TIBA &channelPatterns() { notBuilt("channelPatterns"); }
const Pxa::TIBA &userValuePatterns() { notBuilt("userValuePatterns"); }
const Pxa::TIBA &structurePatterns() { notBuilt("structurePatterns"); }
void adaptUserPresetToBasePreset(Pxa::DPreset &, const Pxa::DPreset &) { notBuilt("adapt"); }
void applyToBasePreset(const Pxa::DPreset &, Pxa::DPreset &) { notBuilt("apply"); }
void restoreDefaultValues(Pxa::DPreset &, const Pxa::DPreset &) { notBuilt("restore"); }
QString verifyStructure(const Pxa::DPreset &, const Pxa::DPreset &) { notBuilt("verifyStructure"); }
void setBasePreset(Pxa::DPreset &, const QString &, int) { notBuilt("setBasePreset"); }
Pxa::PresetInfoList::Index basePresetAddr(const Pxa::DPreset &) { notBuilt("basePresetAddr"); }
bool hasSameStructure(const Pxa::DPreset &, const Pxa::DPreset &) { notBuilt("hasSameStructure"); }
void normalizeThroughBinary(Pxa::DPreset &, const DCRUniversal &) { notBuilt("normalizeThroughBinary"); }
bool hasUserInput(const Pxa::DPreset &) { notBuilt("hasUserInput"); }

} // namespace Pup
} // namespace Pxl
