/*
 * Tries out one DSP setting, either by building its whole preset or, without a registry, by
 * resolving each channel's filter reference.
 */
#include "pxl/definitions/speakerdspsettingtest.h"

#include "pxa/core/exception.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/systempreset.h"

namespace Pxl {

void testSpeakerDspSetting(const SpeakerDspSettingTestInput &input)
{
    if (!input.library || !input.setting)
        return;
    if (input.registry) {
        // The result is dropped at once; only an exception matters to the caller.
        buildSystemPreset(*input.setting, *input.registry, *input.library, input.filtersetId, input.presetTypeId);
        return;
    }
    for (const SpeakerComponentDescription::DspChannel &channel : input.setting->channels) {
        // The first channel whose filter has no stack ends the check, so later channels go
        // unreported.
        if (!input.library->dspFilterStack(input.dsdId, channel.filter, input.filtersetId))
            throw Pxa::ConfigurationError(QStringLiteral("filter"),
                                          QStringLiteral("Referenced filter %1 is undefined in %2 for filterset %3")
                                              .arg(channel.filter, input.dsdId, input.filtersetId));
    }
}

} // namespace Pxl
