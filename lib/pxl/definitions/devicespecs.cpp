/*
 * Matches devices against the speaker library and derives names, profiles and DSP definitions from
 * the match. The link between the two sides is the list of model ids: setupModelIds flattens a
 * setup into such a list, setupDeviceSpecs compares it with the device's, and presetDeviceSpecsFor
 * does so for the systems of the device's vendor and type. No state is kept, so results follow the
 * order in which the library holds its systems, setups and elements.
 */
#include "pxl/definitions/devicespecs.h"

#include <QCoreApplication>

#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/identity/modelrecords.h"
#include "pxl/core/devicetypes.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

namespace {

constexpr int DspSystemCategory = 4;
constexpr int SpeakerSystemSpecCategory = 1;
constexpr int FirstExtendedDeviceType = 256;
constexpr quint8 PresetLibVendor = 4;
constexpr int PresetLibDeviceType = 176;
constexpr quint8 NoPresetLib = 255;

} // namespace

QString deviceDisplayName(const Pxa::Device *device, const SpeakerLibrary *library, bool withIdentityText)
{
    if (!device)
        return QStringLiteral("?");
    const QString entriesName = Pxa::modelSummary(device->deviceDataExtensions());
    if (!entriesName.isEmpty())
        return entriesName;
    const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(device);
    // Device types below 256 skip the library search and are named from the type table. An
    // extended type that matches no setup falls through to that table as well.
    if (library && identity.deviceTypeId >= FirstExtendedDeviceType) {
        const std::vector<PresetDeviceSpec> specs = presetDeviceSpecsFor(identity, *library);
        if (!specs.empty()) {
            // When several setups match, the first one names the device. A matched system without
            // a name ends the search with a placeholder; the type name is not tried then.
            const QString name = library->speakerSystems().value(specs.front().systemType).name;
            return name.isEmpty() ? QStringLiteral("-- unknown --") : name;
        }
    }
    const QString typeName = deviceTypeName(identity.deviceTypeId);
    if (!typeName.isEmpty())
        return typeName;
    return withIdentityText ? identity.toString() : QCoreApplication::translate("Pxl::DeviceTypeExpert", "unknown");
}

std::vector<PresetDeviceSpec> presetDeviceSpecsFor(const Pxa::DeviceIdentity &identity, const SpeakerLibrary &library)
{
    std::vector<PresetDeviceSpec> specs;
    for (const SpeakerSystemDescription &system : library.speakerSystems()) {
        if (system.vendorId().value() != identity.vendor || int(system.dspTypeId) != identity.deviceTypeId
            || system.category != DspSystemCategory)
            continue;
        const std::vector<PresetDeviceSpec> found = setupDeviceSpecs(identity.modelIds, system, library);
        specs.insert(specs.end(), found.begin(), found.end());
    }
    return specs;
}

std::vector<PresetDeviceSpec> setupDeviceSpecs(const QVector<quint16> &modelIds, const SpeakerSystemDescription &system,
                                               const SpeakerLibrary &library)
{
    std::vector<PresetDeviceSpec> specs;
    for (const ClusterSetup &setup : system.setups) {
        // The lists must agree in length and order. Components giving {10} and {11, 12} make {10,
        // 11, 12}, which matches a device reporting just that, but not one reporting {11, 10, 12}
        // or {10, 11}. A setup whose components give no ids matches a device that reports none.
        if (setupModelIds(setup.elements, library) != modelIds)
            continue;
        PresetDeviceSpec spec;
        spec.category = SpeakerSystemSpecCategory;
        spec.vendorId = system.vendorId().value();
        spec.deviceTypeId = int(system.dspTypeId);
        // The model is told by the components here, not by a single id as in amplifierDeviceSpec.
        spec.modelId = 0;
        spec.systemType = system.systemId;
        spec.clusterSetup = setup.setupId;
        for (const ClusterSetupElement &element : setup.elements)
            spec.components.append(PresetDeviceSpec::Component{element.componentId, 0.0});
        specs.push_back(spec);
    }
    return specs;
}

QVector<quint16> setupModelIds(const QVector<ClusterSetupElement> &elements, const SpeakerLibrary &library)
{
    QVector<quint16> modelIds;
    for (const ClusterSetupElement &element : elements) {
        const SpeakerComponentDescription *component = library.component(element.componentId);
        if (!component)
            continue;
        for (const auto &dsp : component->dspDefinitions())
            modelIds.append(dsp.modelId);
    }
    return modelIds;
}

std::vector<SpeakerComponentDescription::DspDefinition> systemDspDefinitions(const PresetDeviceSpec &spec,
                                                                             const SpeakerLibrary &library)
{
    std::vector<SpeakerComponentDescription::DspDefinition> dsps;
    // Ends here for a profile without components, such as one from amplifierDeviceSpec; the call
    // of first() below relies on the list not being empty.
    if (spec.components.isEmpty())
        return dsps;
    const SpeakerSystemDescription system = library.speakerSystems().value(spec.systemType);
    // A copy, because the order may be reversed while the caller's profile must stay as it is.
    QVector<PresetDeviceSpec::Component> components = spec.components;
    if ((system.category == 0 || system.category == 3) && system.flyingRoutedFromBottom) {
        // A type that is no frame counts as a frame of category 0.
        const auto frame = library.frames().constFind(components.first().componentType);
        // With components A, B, C and A not among the frames, the category counts as 0 and the
        // order becomes C, B, A. If A is a frame of category 1, the order stays A, B, C.
        const int frameCategory = frame == library.frames().constEnd() ? 0 : frame->category();
        if (frameCategory == 0)
            std::reverse(components.begin(), components.end());
    }
    for (const PresetDeviceSpec::Component &entry : components) {
        if (const SpeakerComponentDescription *component = library.component(entry.componentType)) {
            // Only the components are reversed; the definitions inside one component keep their
            // own order.
            for (const SpeakerComponentDescription::DspDefinition &dsp : component->dspDefinitions())
                dsps.push_back(dsp);
        }
    }
    return dsps;
}

PresetDeviceSpec amplifierDeviceSpec(const Pxa::DeviceIdentity &identity)
{
    // Components stay empty, which is why systemDspDefinitions returns nothing for an amplifier.
    PresetDeviceSpec spec;
    spec.category = 0;
    spec.vendorId = identity.vendor;
    spec.deviceTypeId = identity.deviceTypeId;
    spec.modelId = identity.firstModelId();
    return spec;
}

// Setups are searched before the available components within one system, but the systems are taken
// one after the other: a system that merely lists the component as available wins over a later one
// that has it in a setup. The result holds copies of the system and the setup, not references into
// the library.
std::optional<SystemAndSetup> systemUsingComponent(const QString &componentId, const SpeakerLibrary &library)
{
    for (const SpeakerSystemDescription &system : library.speakerSystems()) {
        for (const ClusterSetup &setup : system.setups) {
            for (const ClusterSetupElement &element : setup.elements) {
                if (element.componentId == componentId)
                    return SystemAndSetup{system, setup};
            }
        }
        if (system.availableComponentIds().contains(componentId))
            return SystemAndSetup{system, std::nullopt};
    }
    return std::nullopt;
}

bool presetLibUpdateAvailable(const Pxa::Device *device, const DsdPresetLibFacade *facade)
{
    if (!device)
        return false;
    const Pxa::DeviceData data = device->deviceData();
    if (data.vendorId() != PresetLibVendor || data.deviceTypeId() != PresetLibDeviceType)
        return false;
    // Without a syncer, or before a version is known, there is nothing to compare and no update is
    // reported.
    const std::optional<quint8> onDevice =
        device->presetListSyncer ? device->presetListSyncer->listVersion() : std::nullopt;
    if (!onDevice)
        return false;
    const std::optional<int> available = facade ? facade->presetLibVersion() : std::nullopt;
    if (!available)
        return false;
    // A device reporting 255 has no preset library, so whatever version is available counts as an
    // update. Otherwise only the low byte is compared: version 258 counts as 2, so a device at 1
    // has an update and a device at 2 has none.
    return *onDevice == NoPresetLib || *onDevice < quint8(*available & 0xFF);
}

} // namespace Pxl
