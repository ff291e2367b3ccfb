#pragma once

#include <QList>

#include "pxa/tree/preseterror.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Every item of a developer preset that does not fit its amplifier.
QList<Pxa::PresetError> amplifierErrors(const Pxa::DPreset &preset);

} // namespace Pxl
