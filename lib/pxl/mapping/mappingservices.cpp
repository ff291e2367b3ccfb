/*
 * Recognises the generic amplifier by its identity and compares a device's preset library version
 * with the offered one.
 */
#include "pxl/mapping/mappingservices.h"

#include <optional>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/speakerlibrary.h"

namespace Pxl {

bool isGenericAmp2Identity(const Pxa::DeviceIdentity &identity)
{
    return identity == Pxa::DeviceIdentity(4, 176, {1});
}

int devicePresetLibraryState(const Pxa::Device *device, const DsdPresetLibFacade *facade)
{
    const std::optional<int> offered = facade ? facade->presetLibVersion() : std::nullopt;
    if (!offered)
        return PresetLibraryMatches;
    const std::optional<quint8> onDevice =
        device && device->presetListSyncer ? device->presetListSyncer->listVersion() : std::nullopt;
    if (!onDevice)
        return PresetLibraryUnknown;
    // Tested before the comparison, so 255 counts as missing even when the offered low byte is
    // 255.
    if (*onDevice == 255)
        return PresetLibraryMissing;
    // An offered version 260 is compared as 4, so a device reporting 4 matches.
    return *onDevice == quint8(*offered & 0xFF) ? PresetLibraryMatches : PresetLibraryDiffers;
}

} // namespace Pxl
