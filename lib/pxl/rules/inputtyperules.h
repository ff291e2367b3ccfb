/*
 * Declares the rebuilding of inputs from output types and the check that reports where they
 * disagree.
 */
#pragma once

#include <QList>

#include "pxa/tree/preseterror.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

void rebuildInputsFromOutputTypes(Pxa::DPreset &preset, const Pxa::TIAddr &inputTypeAddress, int inputType);
QList<Pxa::PresetError> inputTypeErrors(const Pxa::DPreset &preset);

} // namespace Pxl
