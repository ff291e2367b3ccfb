#pragma once

#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {

// Answers which crossover preset a key names: implemented by device lists,
// preset libraries, DDD files and speaker definitions.
class XoverPresetInfoProvider
{
public:
    virtual ~XoverPresetInfoProvider() = default;
    // The Info of the key; an empty Info when the provider has none.
    virtual XoverPresetInfoList::Info xoverPresetInfo(const XoverPresetInfoList::Key &key) const = 0;
};

} // namespace Pxa
