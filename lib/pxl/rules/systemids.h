#pragma once

#include <QString>

namespace Pxl {

// The kinds of ids that name a loudspeaker system and its presets. 1 has no
// rule of its own.
enum class SystemIdKind { ProductLineId = 0, SpeakerComponentId = 2, PresetId = 3 };

// Checks an id of the kind: 0 valid, 1 incomplete (it may still become valid
// while being typed), 2 invalid.
int validateSystemId(const QString &text, SystemIdKind kind);

} // namespace Pxl
