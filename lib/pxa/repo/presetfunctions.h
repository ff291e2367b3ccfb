#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

namespace Pxa {

class DPreset;
class TreeItem;

// Functions over presets that read, set, copy and compare values at addresses
// and address patterns. "Tree order" is the order of DPreset::itemsMatching.

// The two patterns /device/input[*] and /device/output[*].
TIBA inputOutputPatterns();

// device/input[index]
TIAddr inputAddress(int index);

// The item at the address; null for a null preset, the empty address or an
// address that does not exist.
TreeItem *findPresetItem(const DPreset *preset, const TIAddr &address);

// Sets the value (without adjusting it) when the address exists; returns
// whether it exists.
bool trySetValue(DPreset *preset, const TIAddr &address, const QVariant &value);

void setValueAtPatterns(DPreset *preset, const TIBA &patterns, const QVariant &value);
QVariantList valuesMatching(const DPreset *preset, const TIBA &patterns);
bool testValuesMatching(const DPreset *preset, const TIBA &patterns,
                        const std::function<bool(const QVariant &)> &predicate);

// The matching addresses of both presets are the same list and their items
// compare equal.
bool presetsEqualAt(const DPreset *a, const DPreset *b, const TIBA &patterns);

// Binary value of /device/samplerate, 0 when the preset has none.
quint8 presetSampleRateIndex(const DPreset *preset);

void copyValuesByPatterns(const DPreset *source, DPreset *destination, const TIBA &patterns);
void copyItemsByPatterns(const DPreset *source, DPreset *destination, const TIBA &patterns);
void copyChildItems(const DPreset *source, const TIAddr &sourceAddress, DPreset *destination,
                    const TIAddr &destinationAddress, const QString &xmlTag);
// Returns 0 when both presets have as many matching items, 1 when the source
// has fewer, 2 when it has more.
int copyChildrenByPatterns(const DPreset *source, DPreset *destination, const TIBA &patterns,
                           const QString &xmlTag);
void removePresetItem(DPreset *preset, const TIAddr &address);

} // namespace Pxa
