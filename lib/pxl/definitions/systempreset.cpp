#include "pxl/definitions/systempreset.h"

#include <memory>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/channelwriteout.h"

namespace Pxl {

void buildSystemPreset(const SpeakerComponentDescription::DspDefinition &setting, const DCRUniversal &registry,
                       const SpeakerLibrary &library, const QString &filtersetId, int presetTypeId)
{
    const std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(presetTypeId));
    if (!preset)
        return;
    preparePresetForChannels(*preset);
    const Pxa::TIAddr filterset{"device", "filterset-id"};
    if (!filtersetId.isEmpty() && preset->findItem(filterset))
        preset->setValue(filterset, filtersetId);
    Pxa::TreeItem *device = preset->deviceItem();
    device->setChildCount(QStringLiteral("output"), int(setting.channels.size()));
    for (size_t i = 0; i < setting.channels.size(); ++i) {
        const SpeakerComponentDescription::DspChannel &channel = setting.channels[i];
        const ChannelFilterStackPtr stack = library.dspFilterStack(setting.definitionId, channel.filter, filtersetId);
        if (!stack)
            throw Pxa::ConfigurationError(QStringLiteral("filter"),
                                          QStringLiteral("Referenced filter %1 is undefined in %2 for filterset %3")
                                              .arg(channel.filter, setting.definitionId, filtersetId));
        Pxa::TreeItem *output = device->child(QStringLiteral("output"), int(i));
        writeChannel(*stack, output);
        if (channel.limiter)
            writeLimiters(*channel.limiter, output);
    }
}

} // namespace Pxl
