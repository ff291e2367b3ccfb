#pragma once

#include <QByteArray>
#include <QVector>
#include <array>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// The crossover preset information record of a crossover preset (type 4000),
// at the given location. Throws TreeItemDataOutOfRange for a speaker channel
// category above 11 and ChildNotFoundError when the speaker metadata is missing.
Pxa::XoverPresetInfoList::Info xoverPresetInfoFromPreset(const Pxa::DPreset &preset,
                                                         const Pxa::XoverPresetInfoList::Location &location);

} // namespace Pxl
