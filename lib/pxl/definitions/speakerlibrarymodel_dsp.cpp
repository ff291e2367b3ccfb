// What the scenario's self-powered and beam-steering systems ask of the
// installed definitions: their DSP settings, filter sets and channel filters.

#include "pxl/definitions/speakerlibrarymodel.h"

#include <QHash>

#include "pxl/definitions/devicespecs.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakersystemdescription.h"

namespace Pxl {

QVector<ScenarioSpeakerLibrary::SystemDsp> SpeakerLibraryModel::systemDsps(const PresetDeviceSpec &spec) const
{
    // The list keeps the order in which systemDspDefinitions gives the definitions. Each entry
    // carries the number of channels instead of the channels themselves, so two DSPs with 4 and 8
    // channels give counts of 4 and 8.
    QVector<SystemDsp> dsps;
    for (const SpeakerComponentDescription::DspDefinition &dsp : systemDspDefinitions(spec, *m_library))
        dsps.append({dsp.modelId, int(dsp.channels.size()), dsp.adcInDbu});
    return dsps;
}

ScenarioSpeakerLibrary::DspSystemInfo SpeakerLibraryModel::dspSystemInfo(const QString &systemType) const
{
    // An unknown system type gives a default-constructed description, so the caller gets the
    // defaults and no error.
    const SpeakerSystemDescription system = m_library->speakerSystems().value(systemType);
    DspSystemInfo info;
    info.category = system.category;
    info.hasFilterSelection = system.hasFilterSelection();
    info.filtersetIds = system.filtersetIds;
    info.flyingRoutedFromBottom = system.flyingRoutedFromBottom;
    info.dspTypeId = int(system.dspTypeId);
    return info;
}

ScenarioSpeakerLibrary::SetupFilterInfo SpeakerLibraryModel::setupFilterInfo(const QString &systemType,
                                                                             const QString &setupId) const
{
    const ClusterSetup setup = m_library->speakerSystems().value(systemType).setup(setupId);
    return {setup.setupId, setup.filterset, setup.xglcBoxType, setup.xglcInternalFilter, setup.xglcFrame};
}

QString SpeakerLibraryModel::filtersetForComponents(const QString &systemType,
                                                    const QStringList &componentTypes) const
{
    // The types are counted because a rule asks for minimum numbers: the list A, A, B gives A = 2
    // and B = 1.
    QHash<QString, int> counts;
    for (const QString &type : componentTypes)
        ++counts[type];
    const SpeakerSystemDescription system = m_library->speakerSystems().value(systemType);
    // The first rule that is met wins, so the order of the rules matters. With A = 2 and B = 1, a
    // rule asking for three A is passed over and one asking for two A is taken. A rule that asks
    // for nothing is met by any list, so rules after it are never reached.
    for (const FiltersetRule &rule : system.filtersetRules) {
        bool met = true;
        for (auto it = rule.ifContains().cbegin(); met && it != rule.ifContains().cend(); ++it)
            met = counts.value(it.key()) >= it.value();
        if (met)
            return rule.useFilterset();
    }
    // Empty when no rule is met, which includes an unknown system type.
    return QString();
}

std::vector<SpeakerComponentDescription::DspDefinition>
SpeakerLibraryModel::componentDspDefinitions(const QString &componentType) const
{
    // An unknown component gives an empty vector, the same answer as a component without DSP
    // settings.
    const SpeakerComponentDescription *component = m_library->component(componentType);
    return component ? component->dspDefinitions() : std::vector<SpeakerComponentDescription::DspDefinition>();
}

ChannelFilterStackPtr SpeakerLibraryModel::dspFilterStack(const QString &dsdId, const QString &reference,
                                                          const QString &filtersetId) const
{
    return m_library->dspFilterStack(dsdId, reference, filtersetId);
}

} // namespace Pxl
