/*
 * Tests one list position against one kind at a time; the kinds overlap, since a position in bank
 * 0 with the up flag set matches both 0 and 1.
 */
#include "pxl/deviceinfo/presetpositions.h"

#include "pxl/routing/presetaddr.h"

namespace Pxl {

bool presetAddrMatches(const Pxa::PresetInfoList::Index &index, int kind)
{
    switch (kind) {
    case 0:
        return index.bank == 0;
    case 1:
        return index.up;
    case 2: {
        Zor::PresetAddr address;
        address.bytes[0] = index.index;
        address.bytes[1] = index.up ? 1 : 0;
        address.bytes[2] = index.bank;
        return isValidPresetAddr(address);
    }
    default:
        return false;
    }
}

} // namespace Pxl
