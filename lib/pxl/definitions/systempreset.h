#pragma once

#include <QString>

#include <optional>

#include "pxl/definitions/speakerdspsettingtest.h"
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
// 4) cannot have its channels written into a preset of its DSP type.
struct SystemPresetFailure
{
    // A preset item refused a value (the preset cannot hold the channel), or
    // the definition itself is wrong (a reference that does not resolve).
    enum Kind { Incompatible, Unreadable };
    Kind kind = Unreadable;
    // The system, its DSP type, the channel, the component, the filter and
    // the filter set, then the refusal in the preset's or the definition's
    // words.
    QString text;
};

// The check that both the definition build and the install run: every
// channel of every DSP setting of every component of each such system, in
// each filter set that system can select (its list, its rules, a setup's
// own), goes through the test one channel at a time. The first failure
// (Pxa::TreeItemError: Incompatible; Pxa::ConfigurationError and
// QUnhandledException: Unreadable) ends the walk; other exceptions pass
// through. None when every channel can be written.
std::optional<SystemPresetFailure> systemPresetFailure(const SpeakerLibrary &library, const DCRUniversal *registry,
                                                       const SpeakerDspSettingTest &test = testSpeakerDspSetting);

// The log's and the user's line of a failure: what failed, then the text.
QString systemPresetFailureLine(const SystemPresetFailure &failure);

} // namespace Pxl
