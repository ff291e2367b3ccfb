/*
 * Packs the syncer's optional list version into one word, so version 5 gives 0x0105.
 */
#include "pxa/devices/presetlibversion.h"

#include "pxa/devices/presetlistsyncer.h"

namespace Pxa {

quint16 presetLibVersionWord(const PresetListSyncer *syncer)
{
    const std::optional<quint8> version = syncer ? syncer->listVersion() : std::nullopt;
    return version ? quint16(0x0100 | *version) : quint16(0);
}

} // namespace Pxa
