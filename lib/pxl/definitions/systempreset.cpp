/*
 * Finds out whether the DSP channels of components can be written into the presets of the systems
 * that use them. The walk over the library breaks each category 3 or 4 system into cases of
 * components and filter sets, hands the test one channel with one filter set at a time, and turns
 * the first exception it knows into a failure text. Success is simply the absence of an exception,
 * both for the test and for a single trial build, whose preset is dropped at the end.
 */
#include "pxl/definitions/systempreset.h"

#include <QException>
#include <QStringList>
#include <QVector>

#include <memory>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/devicetypes.h"
#include "pxl/definitions/filtersetdescription.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/channelwriteout.h"

namespace Pxl {

void buildSystemPreset(const SpeakerComponentDescription::DspDefinition &setting, const DCRUniversal &registry,
                       const SpeakerLibrary &library, const QString &filtersetId, int presetTypeId)
{
    // Owned here, so the preset is freed on return as well as when a write throws.
    const std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(presetTypeId));
    // A type for which the registry creates no preset ends without an exception, which a caller
    // cannot tell from a successful build.
    if (!preset)
        return;
    preparePresetForChannels(*preset);
    const Pxa::TIAddr filterset{"device", "filterset-id"};
    // Not every preset type needs to have this item. Without it the filter set still takes effect
    // through the filter lookup below.
    if (!filtersetId.isEmpty() && preset->findItem(filterset))
        preset->setValue(filterset, filtersetId);
    Pxa::TreeItem *device = preset->deviceItem();
    // The outputs have to exist before child() can address them. They are numbered by position in
    // the setting, so a setting cut down to one channel writes output 0 whichever channel it was.
    device->setChildCount(QStringLiteral("output"), int(setting.channels.size()));
    for (size_t i = 0; i < setting.channels.size(); ++i) {
        const SpeakerComponentDescription::DspChannel &channel = setting.channels[i];
        const ChannelFilterStackPtr stack = library.dspFilterStack(setting.definitionId, channel.filter, filtersetId);
        // Thrown as a ConfigurationError, the type that systemPresetFailure() sorts under
        // Unreadable, because the definition and not the preset is at fault.
        if (!stack)
            throw Pxa::ConfigurationError(QStringLiteral("filter"),
                                          QStringLiteral("Referenced filter %1 is undefined in %2 for filterset %3")
                                              .arg(channel.filter, setting.definitionId, filtersetId));
        Pxa::TreeItem *output = device->child(QStringLiteral("output"), int(i));
        writeChannel(*stack, output);
        // The limiter is optional; a channel without one gets its filters only.
        if (channel.limiter)
            writeLimiters(*channel.limiter, output);
    }
}

namespace {

// The components and the filter sets they are written with: one entry per
// setup of its own filter set, one for the system's component list with the
// filter sets of its list and its rules.
struct SystemPresetCase
{
    QStringList componentIds;
    QStringList filtersetIds;
};

void appendOnce(QStringList &list, const QString &value)
{
    if (!list.contains(value))
        list.append(value);
}

QVector<SystemPresetCase> systemPresetCases(const SpeakerSystemDescription &system)
{
    // Merges the list and the rules without repeats, so no set is tested twice: a list of A, B
    // with rules for B, C gives A, B, C.
    QStringList systemSets;
    for (const QString &id : system.filtersetIds)
        appendOnce(systemSets, id);
    for (const FiltersetRule &rule : system.filtersetRules)
        appendOnce(systemSets, rule.useFilterset());
    // The empty id stands for "no filter set". Without this entry the innermost loop of the walk
    // would not run, and a system without sets would pass untested.
    if (systemSets.isEmpty())
        systemSets.append(QString());
    QVector<SystemPresetCase> cases;
    SystemPresetCase own;
    own.componentIds = system.componentIds;
    own.filtersetIds = systemSets;
    // Added even when the system has no component list, as with category 4; the walk then finds
    // nothing to do in it.
    cases.append(own);
    for (const ClusterSetup &setup : system.setups) {
        SystemPresetCase entry;
        // A component placed several times in a setup is tested once, since position plays no part
        // in the preset.
        for (const ClusterSetupElement &element : setup.elements)
            appendOnce(entry.componentIds, element.componentId);
        // A setup's own set replaces the system's sets. With system sets A and B, a setup naming C
        // is tested with C only, and one naming none with A and B.
        entry.filtersetIds = setup.filterset.isEmpty() ? systemSets : QStringList{setup.filterset};
        cases.append(entry);
    }
    return cases;
}

} // namespace

std::optional<SystemPresetFailure> systemPresetFailure(const SpeakerLibrary &library, const DCRUniversal *registry,
                                                       const SpeakerDspSettingTest &test)
{
    for (const SpeakerSystemDescription &system : library.speakerSystems()) {
        if (!system.isCategory3Or4())
            continue;
        const int dspType = int(system.dspTypeId);
        // The preset type follows from the system's DSP type, so a component used by two systems
        // is tested for each of them.
        const int presetType = globalPresetTypeIdForDeviceType(dspType);
        for (const SystemPresetCase &entry : systemPresetCases(system)) {
            for (const QString &componentId : entry.componentIds) {
                const SpeakerComponentDescription *component = library.component(componentId);
                // Components missing from the library are skipped, not reported; a system may
                // legitimately hold setups that are incomplete.
                if (!component)
                    continue;
                const std::vector<SpeakerComponentDescription::DspDefinition> &settings = component->dspDefinitions();
                for (size_t s = 0; s < settings.size(); ++s) {
                    for (size_t c = 0; c < settings[s].channels.size(); ++c) {
                        // One channel at a time, so that the failure names it.
                        SpeakerComponentDescription::DspDefinition one = settings[s];
                        // The copy keeps the rest of the setting, such as the definition id that
                        // filter references are resolved with.
                        one.channels = {settings[s].channels[c]};
                        for (const QString &filtersetId : entry.filtersetIds) {
                            // The input points at the local copy and at the library, so a test
                            // must not keep it beyond the call. The registry is passed on as
                            // given, null included.
                            SpeakerDspSettingTestInput input;
                            input.library = &library;
                            input.registry = registry;
                            input.dsdId = component->definitionId();
                            input.setting = &one;
                            input.filtersetId = filtersetId;
                            input.presetTypeId = presetType;
                            const auto failure = [&](SystemPresetFailure::Kind kind, const QString &why) {
                                SystemPresetFailure found;
                                found.kind = kind;
                                // Channel and setting are counted from zero in the text. The last
                                // four values go through one arg() call, so a percent sign
                                // followed by a digit in an id or in the reason is not taken for a
                                // placeholder.
                                found.text = QStringLiteral("System %1 (DSP type %2): channel %3 of DSP setting %4 of "
                                                            "component %5 (filter %6, filter set %7) cannot be "
                                                            "written into its preset: %8")
                                                 .arg(system.systemId)
                                                 .arg(dspType)
                                                 .arg(c)
                                                 .arg(s)
                                                 .arg(componentId, settings[s].channels[c].filter,
                                                      filtersetId.isEmpty() ? QStringLiteral("none") : filtersetId,
                                                      why);
                                return found;
                            };
                            // Returning from a handler leaves all the loops at once, so the result
                            // depends on their order: system, case, component, setting, channel,
                            // filter set.
                            try {
                                test(input);
                            } catch (const Pxa::TreeItemError &e) {
                                return failure(SystemPresetFailure::Incompatible, e.message());
                            } catch (const Pxa::ConfigurationError &e) {
                                // Wrong definitions and exceptions that Qt passes on from a
                                // concurrent task share one kind; the latter offer only what() as
                                // text.
                                return failure(SystemPresetFailure::Unreadable, e.message());
                            } catch (const QUnhandledException &e) {
                                return failure(SystemPresetFailure::Unreadable, QString::fromUtf8(e.what()));
                            }
                        }
                    }
                }
            }
        }
    }
    // Also the result for a library without any category 3 or 4 system.
    return std::nullopt;
}

QString systemPresetFailureLine(const SystemPresetFailure &failure)
{
    return (failure.kind == SystemPresetFailure::Incompatible ? QStringLiteral("DSP filter definition incompatible: ")
                                                              : QStringLiteral("While building preset: "))
        + failure.text;
}

} // namespace Pxl
