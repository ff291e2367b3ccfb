#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/identity/deviceidentity.h"
#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {
class DeviceData;
} // namespace Pxa

namespace Pxl {

class PresetListRows;
class ProjectSettings;

// What the project uploads compare before anything is sent: identities,
// preset lists, hardware features and inputs. Plain functions over copies.

// The generic device type: a project of this type carries no device-specific
// identity.
constexpr int GenericDeviceTypeId = 135;

// "device_type_id" of the settings; 0 without settings.
int deviceTypeIdOf(const ProjectSettings *settings);
// The identity a project gives a device: vendor, device type id and its one
// model id; vendor 255, type 0 and no model ids without settings.
Pxa::DeviceIdentity projectIdentity(const ProjectSettings *settings);

// Factory presets (up clear) of the device list that the project does not
// keep at their place: position p counts as removed when the project has no
// row p or names row p otherwise. In list order.
QStringList removedFactoryPresets(const Pxa::PresetInfoList &deviceList, const QStringList &projectNames);
bool hasUserPresets(const Pxa::PresetInfoList &deviceList);

// The bit set as 32 characters "1" and "0", bit 31 first.
QString featureBitsText(quint32 bits);

// (preset name, input type id) for every input of the rows' presets whose
// type the device does not offer; "Off" is always there. Rows without a
// parsed preset are skipped.
QVector<QPair<QString, int>> uninstalledInputReferences(PresetListRows &rows, const QStringList &names,
                                                         const Pxa::DeviceData &data);

// Whether a first-generation amplifier should get new firmware before a
// project goes onto it (its firmware is older than the registry's minimum).
bool isFirmwareUpdateRecommended(const Pxa::DeviceData &data);

} // namespace Pxl
