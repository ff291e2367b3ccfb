#include "pxl/rules/inputtyperules.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

void rebuildInputsFromOutputTypes(Pxa::DPreset &preset, const Pxa::TIAddr &inputTypeAddress, int inputType)
{
}

QList<Pxa::PresetError> inputTypeErrors(const Pxa::DPreset &preset)
{
    return {};
}

} // namespace Pxl
