#pragma once

#include <QString>

#include <functional>

#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

class DCRUniversal;
class SpeakerLibrary;

// What the check of a speaker definition hands to the test of one DSP
// setting of a component: the setting, the library that read it and the
// filter set and preset type of the speaker system that uses the component.
struct SpeakerDspSettingTestInput
{
    const SpeakerLibrary *library = nullptr;
    const DCRUniversal *registry = nullptr;
    QString dsdId;
    const SpeakerComponentDescription::DspDefinition *setting = nullptr;
    QString filtersetId;
    int presetTypeId = 0;
};

// Throws what building a preset from the setting would throw.
using SpeakerDspSettingTest = std::function<void(const SpeakerDspSettingTestInput &)>;

// The test the program runs: builds, and throws away, the system preset the
// setting would write (buildSystemPreset) with the registry. A reference the
// filter set cannot resolve throws Pxa::ConfigurationError "Referenced filter
// %1 is undefined in %2 for filterset %3"; errors of the preset tree pass
// through. Without a registry no preset can be made and only the references
// are resolved.
void testSpeakerDspSetting(const SpeakerDspSettingTestInput &input);

} // namespace Pxl
