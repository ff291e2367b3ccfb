#include "pxl/rules/amplifierchecks.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

QList<Pxa::PresetError> amplifierErrors(const Pxa::DPreset &preset)
{
    return {};
}

} // namespace Pxl
