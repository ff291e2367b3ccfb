#include "pxl/definitions/speakerdspsettingtest.h"

#include <memory>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"

namespace Pxl {

void testSpeakerDspSetting(const SpeakerDspSettingTestInput &input)
{
    if (!input.library || !input.setting)
        return;
    // The preset is only prepared: the tree of its type must be buildable.
    if (input.registry && input.registry->presetDescriptionForPti(input.presetTypeId)) {
        const std::unique_ptr<Pxa::DPreset> preset(input.registry->createPreset(input.presetTypeId));
        Q_UNUSED(preset)
    }
    for (const SpeakerComponentDescription::DspChannel &channel : input.setting->channels) {
        if (!input.library->dspFilterStack(input.dsdId, channel.filter, input.filtersetId))
            throw Pxa::ConfigurationError(QStringLiteral("filter"),
                                          QStringLiteral("Referenced filter %1 is undefined in %2 for filterset %3")
                                              .arg(channel.filter, input.dsdId, input.filtersetId));
    }
}

} // namespace Pxl
