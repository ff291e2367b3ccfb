#pragma once

#include <QString>
#include <QVector>

#include <optional>
#include <vector>

#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/scenario/presetdevicespec.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxa {
class Device;
class DeviceIdentity;
} // namespace Pxa

namespace Pxl {

class DsdPresetLibFacade;
class SpeakerLibrary;
struct ClusterSetupElement;

// A speaker system, and the setup of it that uses a component when one does.
struct SystemAndSetup
{
    SpeakerSystemDescription system;
    std::optional<ClusterSetup> setup;
};

// The name under which a device is shown: "?" without a device; the name its
// component entries give; for an extended device type (256 and more) the
// speaker system of the library that the device stands for; the registered
// name of its device type; else its identity text (withIdentityText) or
// "unknown".
QString deviceDisplayName(const Pxa::Device *device, const SpeakerLibrary *library, bool withIdentityText);

// The loudspeaker systems with built-in DSP (category 4) of the identity's
// vendor and device type whose setups give the identity's model ids, in
// system-id order and, within a system, in setup order.
std::vector<PresetDeviceSpec> presetDeviceSpecsFor(const Pxa::DeviceIdentity &identity,
                                                   const SpeakerLibrary &library);
// The profiles of the system's setups whose components give exactly the model ids.
std::vector<PresetDeviceSpec> setupDeviceSpecs(const QVector<quint16> &modelIds, const SpeakerSystemDescription &system,
                                               const SpeakerLibrary &library);
// The model id of every DSP definition of every element's component, in
// order; a component the library does not know adds none.
QVector<quint16> setupModelIds(const QVector<ClusterSetupElement> &elements, const SpeakerLibrary &library);
// The DSP settings ("dsps") of the components of a loudspeaker-system
// profile, in the order the system is routed: a system flown and routed from
// the bottom (categories 0 and 3) whose first component is no frame of
// category 1 takes its components bottom up. A system or component type the
// library does not hold contributes none.
std::vector<SpeakerComponentDescription::DspDefinition> systemDspDefinitions(const PresetDeviceSpec &spec,
                                                                             const SpeakerLibrary &library);
// The profile of an amplifier of that identity (category 0).
PresetDeviceSpec amplifierDeviceSpec(const Pxa::DeviceIdentity &identity);
// The first system (in id order) that uses the component in one of its
// setups (with that setup) or among its available components (without).
std::optional<SystemAndSetup> systemUsingComponent(const QString &componentId, const SpeakerLibrary &library);
// Whether the facade offers a newer preset library than the one a
// second-generation amplifier of vendor 4 reports; the low byte of the
// facade's version is compared, as only that goes to the device.
bool presetLibUpdateAvailable(const Pxa::Device *device, const DsdPresetLibFacade *facade);

} // namespace Pxl
