#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace Pxa {
class Device;
class DeviceData;
} // namespace Pxa

namespace Pxl {

// The inputs a device offers and their names. Input type ids are the values
// of "inputtype" items (0 to 25, 16 is "Off"); input source kinds are what a
// device reports as its current source: 0 off, 1 analog, 2 AES, 3 Dante.

// The name of an input type; "Analog" for id 3 on a device without the
// hardware option bit 6 ("Analog 2"); "? (<id>)" for an id without a name.
QString inputTypeName(int inputTypeId, const Pxa::DeviceData &data);
// "Off", "Analog", "AES", "Dante"; "?" for any other kind.
QString inputSourceName(quint8 kind);

// The input type ids the device offers, by device type and hardware options.
QVector<int> availableInputTypes(const Pxa::DeviceData &data);
// Devices of kind code 0: the source kinds of a main-family device (empty for
// other types); other devices: availableInputTypes.
QList<int> inputSources(const Pxa::DeviceData &data);
// The names of inputSources for devices of kind code 0; else the names of the
// input types that the hardware options give by the type-273 rule.
QStringList inputSourceNames(const Pxa::DeviceData &data);

// The input a device runs on now: the current source for devices of kind
// code 0, the input of the slots in use for kind code 1 ("NOT SET" for none,
// "Automatic" for several), "Multi Channel" for kind code 2; "..." without
// device.
QString deviceInputText(const Pxa::Device *device);

// The concrete input that a device-setting input (0, 1, 2, 17, 18, 19) stands
// for under the source kind 1, 2 or 3; any other id unchanged. A device-setting
// id with another kind logs a warning and gives 16 (Off).
int combinedUserInputId(int inputTypeId, int kind);

// The classes of inputs: analog and digital input types, the input of a
// loudspeaker system's component (fed by an amplifier output) and inputs whose
// class cannot be told.
enum InputClass { AnalogInput = 0, ComponentInput = 1, DigitalInput = 2, UndeterminedInput = 3 };
// The class of an input type: analog for 3 to 6 and 20 to 22, digital for 7
// to 15 and 23 to 25, undetermined for every other id (the device-setting
// inputs before combinedUserInputId, and "Off").
int inputClassForInputType(int inputTypeCode);

} // namespace Pxl
