#pragma once

#include <QString>

#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

class DCRUniversal;
class SpeakerLibrary;

// Builds, and throws away, the preset of the type that a DSP setting of a
// component would run: channels prepared, one output per channel with its
// filters of the filter set and its limiter. Throws Pxa::ConfigurationError
// ("filter", "Referenced filter %1 is undefined in %2 for filterset %3") for
// a reference the set cannot resolve; errors of the preset tree pass through.
void buildSystemPreset(const SpeakerComponentDescription::DspDefinition &setting, const DCRUniversal &registry,
                       const SpeakerLibrary &library, const QString &filtersetId, int presetTypeId);

// Why a system of the library with a processor of its own (categories 3 and
// 4) cannot have its channels written into a preset of its DSP type: every
// channel of every DSP setting of its components, in each filter set the
// system can select (its list, its rules, a setup's own), is written as
// buildSystemPreset writes it. The first failure names the system, the
// channel and, in the preset's or the definition's words, the item; empty
// when every channel can be written.
QString systemPresetFailure(const SpeakerLibrary &library, const DCRUniversal &registry);

} // namespace Pxl
