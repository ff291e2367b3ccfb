/*
 * Takes a channel out of a preset's tree and, for an input, corrects the outputs' references,
 * which name their input by index.
 */
#include "scenario/device/dspchannelremoval.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"

bool removeDspChannel(Pxa::DPreset &preset, const Pxa::TIAddr &channel)
{
    Pxa::TreeItem *item = channel.isEmpty() ? nullptr : preset.findItem(channel);
    if (!item || !item->parentItem())
        return false;
    const bool isInput = channel.lastTag() == QLatin1String("input");
    const int removed = channel.at(channel.size() - 1).index;
    item->parentItem()->removeChild(item);
    if (!isInput)
        return true;
    const QList<Pxa::TIAddr> refs = preset.addressesMatching(Pxl::outputInputRefPatterns());
    for (const Pxa::TIAddr &ref : refs) {
        Pxa::TreeItem *refItem = preset.findItem(ref);
        if (!refItem)
            continue;
        // With input 2 removed, a reference of 2 becomes NoInputRef, 3 becomes 2 and 1 stays;
        // NoInputRef itself must not be shifted down.
        const int value = refItem->value().toInt();
        if (value == removed)
            refItem->setValue(Pxl::NoInputRef);
        else if (value > removed && value != Pxl::NoInputRef)
            refItem->setValue(value - 1);
    }
    return true;
}
