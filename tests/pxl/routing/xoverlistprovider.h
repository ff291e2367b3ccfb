#pragma once

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"

// A provider that answers from a crossover preset list.
class ListProvider : public Pxa::XoverPresetInfoProvider
{
public:
    Pxa::XoverPresetInfoList list;

    Pxa::XoverPresetInfoList::Info xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &key) const override
    {
        return list.xoverPresetInfo(key);
    }
};
