#pragma once

#include <QString>

class QObject;

namespace Pxa {
class Device;
}

namespace Pxl {
class SpeakerLibrary;
}

namespace TarnixCon {

// Uploads one speaker preset that only the local speaker library holds (the
// preset at store row presetIndex of the definition dsdId) into the crossover
// library of the device. The upload runs on its own and asks its own
// questions over the window, which must outlive the caller's dialog. False
// when the library has no presets of that definition or there is no device.
bool uploadSpeakerPresetFromLibrary(Pxl::SpeakerLibrary *library, const QString &dsdId, int presetIndex,
                                    Pxa::Device *device, QObject *window);

} // namespace TarnixCon
