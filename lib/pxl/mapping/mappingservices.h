#pragma once

namespace Pxa {
class Device;
class DeviceIdentity;
} // namespace Pxa

namespace Pxl {

class DsdPresetLibFacade;

// The identity of the generic second-generation amplifier the program
// carries: vendor 4, device type 176, model ids {1}.
bool isGenericAmp2Identity(const Pxa::DeviceIdentity &identity);

// How a device's preset library stands against the definition a facade
// offers; only the low byte of the version goes to a device.
enum DevicePresetLibraryState {
    PresetLibraryMatches = 0,
    // The device reports no library (version 255).
    PresetLibraryMissing = 1,
    // The device reports another version.
    PresetLibraryDiffers = 2,
    // The device's library version is not known (its list is not read).
    PresetLibraryUnknown = 3,
};
// Matches when there is no facade or the facade offers no version (nothing
// is prescribed).
int devicePresetLibraryState(const Pxa::Device *device, const DsdPresetLibFacade *facade);

} // namespace Pxl
