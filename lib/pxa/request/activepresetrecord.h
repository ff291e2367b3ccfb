#pragma once

#include <QByteArray>

#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {

// The record a version-2 device sends for its active preset, as the answer to
// the active preset query and in a preset recall notification: byte 1 flags
// (bit 0 dirty, bit 1 up, bit 2 base preset given, bit 3 banks present),
// byte 2 preset index, byte 3 base index, bytes 4 and 5 the banks.
struct ActivePresetRecord
{
    enum Result {
        Ok,
        TooShort,          // fewer than 4 bytes
        TooShortForBanks,  // banks announced, fewer than 6 bytes
    };

    PresetInfoList::Index idx;
    PresetInfoList::Index baseIdx;
    bool dirty = false;

    static Result parse(const QByteArray &payload, ActivePresetRecord &record);
};

} // namespace Pxa
