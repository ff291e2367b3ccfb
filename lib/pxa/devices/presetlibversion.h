#pragma once

#include <QtGlobal>

namespace Pxa {

class PresetListSyncer;

// The preset-library version word of a device, from what its preset-list
// syncer last read: the high byte is 1 when the device's firmware announced a
// library version with its preset list (it supports library versions), else
// 0; the low byte is the announced version (255: no valid library), 0 without
// an announcement. Null gives 0.
quint16 presetLibVersionWord(const PresetListSyncer *syncer);

} // namespace Pxa
