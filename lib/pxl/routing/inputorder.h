#pragma once

#include <QVector>

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Puts the inputs of a second-generation amplifier's preset into the order in
// which the outputs first name them (inputs that no output names follow, in
// their former order) and rewrites every output's input-ref to match. Returns
// for each new position the former index of the input now there.
QVector<int> orderInputsByOutputs(Pxa::DPreset &preset);

} // namespace Pxl
