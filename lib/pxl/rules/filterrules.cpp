#include "pxl/rules/filterrules.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

void adaptOrderToCharacteristic(Pxa::DPreset &preset, const Pxa::TIAddr &characteristicAddress, int characteristic)
{
}

void raiseMaxOrder(Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress, int order)
{
}

bool filterOrderWithinMax(const Pxa::DPreset &preset, const Pxa::TIAddr &filterAddress)
{
    return false;
}

bool specialFlagsMatchIirsConfigurable(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    return false;
}

} // namespace Pxl
