#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "pxl/rules/vendornames.h"

namespace Pxa {
class Device;
class DeviceData;
class DeviceIdentity;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {

// Short texts about a device for the windows: vendor, connection, running
// preset, problems, preset library version, hardware features, output
// categories and names fit for file names. All run in the GUI thread and keep
// no state.

// The vendor's display name from the vendor-information table; without an
// entry (or without a table) "Vantrel" for 1, "NOT SET" for 255, else "0x"
// and the id in lower-case hexadecimal without leading zeros.
QString vendorIdDisplayName(quint8 vendorId, const VendorNameMap *names = nullptr);
// The vendor's id prefix from the vendor-information table; empty without an
// entry (or without a table).
QString vendorIdPrefix(quint8 vendorId, const VendorPrefixMap *prefixes = nullptr);

// "Offline" unless the device is there and online; "Virtual" for a device
// reached neither by serial port nor by IP address; else the port name or the
// IP address.
QString deviceConnectionText(const Pxa::Device *device);

// The name of the syncer's current preset, "*" when it is modified and
// " (based on <name>)" when its base preset sits at another known position;
// the fallback when there is no current position, "?" without syncer.
QString currentPresetDisplayText(const Pxa::PresetListSyncer *syncer, const QString &fallback);

// One text per problem that the diagnostic state and the entries report.
QStringList deviceDiagnostics(const Pxa::DeviceData &data);
// The diagnostics of the device's data and, for a vendor-4 DSP amplifier, a
// missing or incomplete preset library; empty without device.
QStringList deviceProblems(const Pxa::Device *device);
// The tool-tip form of a list of problems: empty, the one entry as it is, or
// an HTML list of the escaped entries.
QString problemListText(const QStringList &problems);
// problemListText of deviceProblems.
QString deviceProblemText(const Pxa::Device *device);

// "-" when no version is known, "invalid" for 255, else "v<version>".
QString presetLibVersionText(quint8 version, bool known);

// What one bit of a device's hardware option word stands for.
struct HardwareFeature
{
    QString name;
    // The bit has a meaning for the device type.
    bool known = false;
    // The user cannot switch the feature.
    bool fixed = false;
    // The feature is named in the device's input summary.
    bool listed = false;
};

HardwareFeature hardwareFeatureName(int deviceTypeId, int bit);

// The hardware option word of the device's data; bit 8 cleared for amplifiers
// of the main family with firmware below 1.0.4.0; 0 without device.
quint32 deviceHardwareOptions(const Pxa::Device *device);

// The name of an output category; "category 0x<n>" for an unknown number.
QString outputCategoryName(uint category);

// The name trimmed, every character other than a word character, a
// parenthesis or a blank replaced by "_", cut to 22 characters; "(unnamed)"
// when nothing remains.
QString sanitizedName(const QString &name);

// The low byte of the model id of a single-component type-273 device of
// vendor 29; 255 for every other identity.
quint8 modelSortKey(const Pxa::DeviceIdentity &identity);

} // namespace Pxl
