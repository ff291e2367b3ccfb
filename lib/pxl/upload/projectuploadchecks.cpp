/*
 * Compares a project's settings and presets with a device's identity data, preset list and inputs
 * ahead of an upload. The functions keep no state between calls and hand their findings back as
 * values, leaving questions and refusals to the caller.
 */
#include "pxl/upload/projectuploadchecks.h"

#include "pxa/identity/devicedata.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiba.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/projectsettings.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/dspresources/presetlistrows.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {

namespace {

// Input type id of "Off"; it needs no hardware, so it is exempt from the availability test.
constexpr int uploadChecksInputOff = 16;

} // namespace

int deviceTypeIdOf(const ProjectSettings *settings)
{
    return settings ? settings->deviceTypeId() : 0;
}

Pxa::DeviceIdentity projectIdentity(const ProjectSettings *settings)
{
    if (!settings)
        return Pxa::DeviceIdentity(255, 0, {});
    return Pxa::DeviceIdentity(vendorIdFromSettings(settings), settings->deviceTypeId(),
                               {quint16(settings->modelId())});
}

QStringList removedFactoryPresets(const Pxa::PresetInfoList &deviceList, const QStringList &projectNames)
{
    QStringList removed;
    const QVector<Pxa::PresetInfoList::Entry> &entries = deviceList.entries();
    for (int p = 0; p < entries.size(); ++p) {
        const Pxa::PresetInfoList::Entry &entry = entries.at(p);
        if (entry.index.up)
            continue;
        // Matching is by position, not by membership: with factory presets A, B, C on the device
        // and rows A, C in the project, B differs from C and position 2 has no row, so B and C are
        // both reported.
        if (p >= projectNames.size() || entry.name != projectNames.at(p))
            removed.append(entry.name);
    }
    return removed;
}

bool hasUserPresets(const Pxa::PresetInfoList &deviceList)
{
    for (const Pxa::PresetInfoList::Entry &entry : deviceList.entries()) {
        if (entry.index.up)
            return true;
    }
    return false;
}

QString featureBitsText(quint32 bits)
{
    QString text(32, QLatin1Char('0'));
    for (int bit = 0; bit < 32; ++bit) {
        // Bit 0 lands in the last character: 5 sets indexes 31 and 29, so the text ends in "101".
        if (bits & (1u << bit))
            text[31 - bit] = QLatin1Char('1');
    }
    return text;
}

QVector<QPair<QString, int>> uninstalledInputReferences(PresetListRows &rows, const QStringList &names,
                                                         const Pxa::DeviceData &data)
{
    const QVector<int> available = availableInputTypes(data);
    const Pxa::TIBA pattern = Pxa::makeAddressPatternList({"device", "input", Pxa::AnyIndex, "inputtype"});
    QVector<QPair<QString, int>> references;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const Pxa::DPreset *preset = rows.presetAt(row);
        // The row number still advances here, which keeps names aligned with the presets.
        if (!preset)
            continue;
        for (const QVariant &value : Pxa::valuesMatching(preset, pattern)) {
            const int type = value.toInt();
            // A type used by several inputs of one preset is listed once per input; value(row)
            // yields an empty name when names is shorter than the rows.
            if (type != uploadChecksInputOff && !available.contains(type))
                references.append({names.value(row), type});
        }
    }
    return references;
}

bool isFirmwareUpdateRecommended(const Pxa::DeviceData &data)
{
    return isOldZorFirmware(data);
}

} // namespace Pxl
