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

} // namespace Pxl
