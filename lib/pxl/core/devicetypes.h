#pragma once

#include <QHash>
#include <QString>

class QRegularExpression;

namespace Pxl {

// Device type ids (as devices report them in their device data) mapped to the
// preset type ids that select a preset's schema, binary form and rules.

// Preset type of the presets a device of the type stores; 0 for an unknown type.
int presetTypeIdForDeviceType(int deviceTypeId);
// Preset type of the device's running (global) settings; 6501 for an unknown type.
int globalPresetTypeIdForDeviceType(int deviceTypeId);

bool isSamePresetFamily(int deviceTypeIdA, int deviceTypeIdB);
bool isZorAmpType(int deviceTypeId);
bool isZorFamilyType(int deviceTypeId);
int userPresetKindForType(int deviceTypeId);
int firTapsForDeviceType(int deviceTypeId);
// Whether a loudspeaker system with a processor of its own (system categories
// 3 and 4) may carry a DSP of this type: 257, 1025 and 273.
bool isLoudspeakerSystemDspType(int deviceTypeId);
double filterStackOffsetForDeviceType(int deviceTypeId);

// The name registered for the type; empty for a type without a name.
QString deviceTypeName(int deviceTypeId);
QString stringTableText(int deviceTypeId);

// Fills the table of device-type names from the shipped name list. Called once
// by the device-type registry; later calls change nothing.
void loadDeviceTypeNames();
// The names of a name list, a JSON object from type id to name. A list that does
// not parse gives no names and a warning with the parser's error.
QHash<int, QString> readDeviceTypeNames(const QByteArray &json);

// Patterns of device names (1 to 22 characters) and of other device strings
// (1 to 31 characters). Validators match them against whole strings.
const QRegularExpression &deviceNameRegex(int deviceTypeId);
const QRegularExpression &nameRegexForDeviceType(int deviceTypeId);

} // namespace Pxl
