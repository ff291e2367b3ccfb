#pragma once

#include <QStringList>

namespace Pxa {

class TreeItem;

// Writes the "product-line-id", "speaker-component-id" and "preset-id"
// children of a "speaker-preset-ref" item as Latin-1 into bytes 0, 16 and 32
// of a 52-byte reference record: at most 15 bytes each, zero-padded, so that
// every field keeps the terminator its reader requires. Throws
// ChildNotFoundError when a child is missing.
void writeSpeakerPresetRef(const TreeItem *ref, char *record);

// The three texts of a reference record, in the order above; throws
// TreeImportFailure "Name misses 0 termination" for a field without a zero byte.
QStringList readSpeakerPresetRef(const char *record);

} // namespace Pxa
