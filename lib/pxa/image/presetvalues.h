#pragma once

#include <QString>

namespace Pxa {

class DPreset;
class TIAddr;

// The preset's name, the value at /device/name.
QString presetDeviceName(const DPreset &preset);

// The value at the address as int (0 when it does not convert); the default
// when there is no preset or the address is empty or not in the preset.
int intValueOr(const DPreset *preset, const TIAddr &address, int defaultValue);

} // namespace Pxa
