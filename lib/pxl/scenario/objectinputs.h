#pragma once

#include <QMultiMap>
#include <QVector>

#include "pxl/scenario/portids.h"

namespace Pxl {

class DeviceObject;

// The input ports of a scenario object in order, each with the routing row
// that feeds it and, when an amplifier feeds it, the channels of the
// amplifier's reference preset that drive that output.
QVector<RoutedInput> routedInputsOf(DeviceObject *object);
// The input class of an object from the amplifier channels that feed it: 0
// analog (or no inputs), 2 digital, 3 mixed or undetermined.
int inputClassOfObject(DeviceObject *object);
// The inputs (input code combined with the user input) by amplifier id.
QMultiMap<int, int> inputIdsByAmplifier(DeviceObject *object);

} // namespace Pxl
