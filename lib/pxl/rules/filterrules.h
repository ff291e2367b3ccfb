#pragma once

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Called before a new characteristic is stored at characteristicAddress.
void adaptOrderToCharacteristic(Pxa::DPreset &preset, const Pxa::TIAddr &characteristicAddress,
                                int characteristic);
void raiseMaxOrder(Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress, int order);
bool filterOrderWithinMax(const Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress);
bool specialFlagsMatchIirsConfigurable(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);

} // namespace Pxl
