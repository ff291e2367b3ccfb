#include "pxa/image/presetvalues.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {

QString presetDeviceName(const DPreset &preset)
{
    return preset.value(TIAddr{"device", "name"}).toString();
}

int intValueOr(const DPreset *preset, const TIAddr &address, int defaultValue)
{
    if (!preset || address.isEmpty() || !preset->exists(address))
        return defaultValue;
    return preset->value(address).toInt();
}

} // namespace Pxa
