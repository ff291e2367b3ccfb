#pragma once

#include <QList>
#include <QVector>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// device/output[i]
Pxa::TIAddr outputAddr(int i);
// The address of the preset context ("context").
Pxa::TIAddr contextAddr();
// Number of "output" children of the item device.
int outputCount(const Pxa::DPreset &preset);
// The values of all items matching the patterns, in match order, as int.
QVector<int> intValuesAt(const Pxa::DPreset &preset, const Pxa::TIBA &patterns);

// context/available-inputs: the input types the device offers.
const Pxa::TIAddr &availableInputsAddr();
// The available input types as ints; empty when the context holds none.
QList<int> availableInputs(const Pxa::DPreset &preset);
// device/output[*]/inputtype
const Pxa::TIBA &outputInputTypePatterns();

// The lock flags: device/delay-locked, device/spl-locked and the three flags of
// every device/xover-lock[*], in this order.
const Pxa::TIBA &lockPatterns();
// The items whose values are compared with their recommended range.
const Pxa::TIBA &recommendedRangePatterns();

} // namespace Pxl
