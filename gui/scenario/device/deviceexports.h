#pragma once

#include <QString>

namespace Pxa {
class DPreset;
}

namespace Pxl {
class BeamLoudspeakerSystemObject;
class BeamsteeringArray;
class DCRUniversal;
} // namespace Pxl

// What the device editor's exports write, as functions of their inputs. Each
// writes through a save file, so an existing file is replaced only by a
// complete new one, and answers false with the reason when it cannot.
namespace DeviceExports {

// The preset's binary image, made by the registry's converter.
bool writePresetImage(const Pxl::DCRUniversal *registry, const Pxa::DPreset &preset, const QString &path,
                      QString *error);
// The preset as an XML preset.
bool writePresetXml(const Pxa::DPreset &preset, const QString &path, QString *error);
// The GLL configuration text of a beam-steering system from its array, with
// the editor's number of frequency samples.
bool writeSpeakerXglc(Pxl::BeamLoudspeakerSystemObject *system, const Pxl::BeamsteeringArray &array,
                      const QString &path, QString *error);
constexpr int xglcFrequencySamples = 513;

// The proposal of a file named after an object in a folder: the name's path
// separators become "_", so the proposal stays in the folder.
QString proposedFilePath(const QString &folder, const QString &name, const QString &suffix);

} // namespace DeviceExports
