#pragma once

#include <QMultiMap>
#include <QPair>
#include <QVector>

#include "pxa/tree/tiaddr.h"

#include "pxl/scenario/portids.h"

namespace Pxl {

class AmplifierGenericObject;
class DeviceObject;

// The input ports of a scenario object in order, each with the routing row
// that feeds it and, when an amplifier feeds it, the channels of the
// amplifier's reference preset that drive that output.
QVector<RoutedInput> routedInputsOf(DeviceObject *object);
// The input class of an object from the amplifier channels that feed it: 0
// analog (or no inputs), 2 digital, 3 mixed or undetermined.
int inputClassOfObject(DeviceObject *object);
// Every amplifier input whose signal reaches the object through the routing,
// over any number of amplifiers in a row, by amplifier id (input code
// combined with the user input): inputs that nothing feeds, or that a source
// without a DSP feeds, leave the others in the list.
QMultiMap<int, int> feedingAmplifierInputs(DeviceObject *object);
// The DSP channels (amplifier and input address in its preset) that feed the
// object's inputs, each once, in input order; empty as soon as one input is
// not fed by an amplifier with a DSP.
QVector<QPair<AmplifierGenericObject *, Pxa::TIAddr>> dspChannelsOfSpeaker(DeviceObject *object);

} // namespace Pxl
