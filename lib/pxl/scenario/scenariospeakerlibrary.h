#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "pxa/acoustics/compositeradiator.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/scenario/presetdevicespec.h"
#include "pxl/speakers/componentgeometry.h"
#include "pxl/speakers/speakercomponentdescription.h"

#include <QMap>
#include <QMetaObject>
#include <QObject>

#include <array>
#include <functional>

namespace Pxl {

// What a scenario needs of the installed speaker definitions; the speaker
// library model implements it.
class ScenarioSpeakerLibrary
{
public:
    // One entry of a speaker definition with the ids it provides.
    struct Entry
    {
        QString id;
        QSet<QString> systemIds;
        QSet<QString> componentIds;
        QSet<QString> frameIds;
        // The number of entries of each speaker component's "inputs" array:
        // the in-ports of a system built of the component follow from it.
        QHash<QString, int> componentInputCounts;
    };
    // One finding of a verification: a code and two texts.
    struct Finding
    {
        int code = 0;
        QString first;
        QString second;
    };
    struct VerifyResult
    {
        int state = 0;
        // The entries of the definition that was read, in its order.
        QVector<Entry> entries;
        QList<Finding> findings;
        // Why a file that could not be read was refused, when it was told.
        QString problem;
    };

    // One DSP of a loudspeaker system with its own signal processing.
    struct SystemDsp
    {
        quint16 modelId = 0;
        int channelCount = 0;
        std::optional<double> adcInDbu;
    };
    // The ids of every speaker system, component and frame installed.
    struct InstalledIds
    {
        QSet<QString> systemIds;
        QSet<QString> componentIds;
        QSet<QString> frameIds;
    };

    virtual ~ScenarioSpeakerLibrary() = default;

    // Verifies a speaker definition file on the global thread pool.
    virtual QFuture<VerifyResult> verifyFile(const QString &path) = 0;

    // Calls the receiver in the context's thread with the id of every
    // installed definition that a new file of the same id replaced, for as
    // long as the context lives. A library that cannot replace definitions
    // makes no connection.
    virtual QMetaObject::Connection connectDefinitionReplaced(QObject *context,
                                                              std::function<void(const QString &)> receiver)
    {
        Q_UNUSED(context)
        Q_UNUSED(receiver)
        return {};
    }

    // What the scenario's objects ask of the installed definitions. A library
    // that cannot answer knows nothing: no ids, no DSPs, no presets.
    virtual InstalledIds installedIds() const { return {}; }
    // The installed entry of a definition id; empty (no id) when none.
    virtual Entry installedEntry(const QString &dsdId) const
    {
        Q_UNUSED(dsdId)
        return {};
    }
    // The DSPs of the loudspeaker system a profile describes, in the order the
    // system is routed: each component's DSP entries in turn.
    virtual QVector<SystemDsp> systemDsps(const PresetDeviceSpec &spec) const
    {
        Q_UNUSED(spec)
        return {};
    }
    // What a loudspeaker system's component type is: 0 a speaker component
    // (with the number of entries of its "inputs" array), 1 a frame, 2 not
    // installed.
    struct ComponentInfo
    {
        int category = 2;
        int inputCount = 0;
    };
    virtual ComponentInfo componentInfo(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return {};
    }
    // A filter-set rule of a speaker system: the least number of components
    // of each id that it needs, and the filter set it then selects.
    struct FiltersetRuleInfo
    {
        QHash<QString, qint32> ifContains;
        QString useFilterset;
    };
    // What the scenario reads of a speaker system's description. A system the
    // library does not hold answers the default: an empty system id.
    struct SystemInfo
    {
        QString systemId;
        QString name;
        QString manufacturer;
        int category = 0;
        // The DSP type and the definition's vendor of categories 3 and 4.
        int dspTypeId = 0;
        int vendorId = 255;
        int defaultComponents = 0;
        // The most components the system may have ("n_max_components").
        int maxComponents = 0;
        // Installed ones only, in the order the description lists them.
        QStringList availableComponentIds;
        QStringList availableFrameIds;
        QStringList setupIds;
        QVector<FiltersetRuleInfo> filtersetRules;
    };
    virtual SystemInfo systemInfo(const QString &systemType) const
    {
        Q_UNUSED(systemType)
        return {};
    }
    // The system_category of a speaker system; 0 (the default description)
    // when it is not installed.
    virtual int systemCategory(const QString &systemType) const
    {
        Q_UNUSED(systemType)
        return 0;
    }
    // The component ids of a cluster setup's elements, in order; none when
    // the system has no such setup.
    virtual std::optional<QStringList> clusterSetupComponents(const QString &systemType,
                                                              const QString &setupId) const
    {
        Q_UNUSED(systemType)
        Q_UNUSED(setupId)
        return std::nullopt;
    }
    // The name shown for a speaker system: its name, "-- unknown --" when it
    // has none or is not installed.
    virtual QString systemDisplayName(const QString &systemType) const
    {
        Q_UNUSED(systemType)
        return QStringLiteral("-- unknown --");
    }
    // The name of the system's setup, when the system defines two setups or
    // more; empty otherwise.
    virtual QString distinguishingSetupName(const QString &systemType, const QString &setupId) const
    {
        Q_UNUSED(systemType)
        Q_UNUSED(setupId)
        return QString();
    }
    // The rigging facts of a frame: its category (0 for a frame the library
    // does not hold), pin points in the frame's coordinates and number limits
    // ("total" and per component id).
    struct FrameInfo
    {
        QString id;
        int frameCategory = 0;
        QVector<std::array<double, 3>> pinPoints;
        QMap<QString, int> numberLimits;
    };
    // The geometry of a speaker component or frame (the component map is
    // asked first); none when neither holds the type.
    virtual std::optional<ComponentGeometry> componentGeometry(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return std::nullopt;
    }
    // The reference point of a speaker component's description; none when the
    // type is no installed speaker component.
    virtual std::optional<std::array<double, 3>> componentReferencePoint(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return std::nullopt;
    }
    // The filter_settings names of a speaker component's description.
    virtual QStringList componentFilterSettings(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return {};
    }
    // The names of a speaker component's elements (the channels it is driven
    // by), in element order; none for any other type.
    virtual QStringList componentElementNames(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return {};
    }
    // Whether a speaker component's description is flagged as a subwoofer.
    virtual bool isSubComponent(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return false;
    }
    // The radiator elements each input of a speaker component's description
    // drives, in input order; none for any other type.
    virtual QVector<QVector<int>> componentInputRoutes(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return {};
    }
    virtual FrameInfo frameInfo(const QString &frameId) const
    {
        Q_UNUSED(frameId)
        return {};
    }
    // The system's speaker components and frames that it lists as available.
    virtual QStringList availableComponentIds(const QString &systemType) const
    {
        Q_UNUSED(systemType)
        return {};
    }
    // The rigging rules: the types that may hang below the upper type in the
    // system with the frame, first choice first.
    virtual QStringList componentTypesBelow(const QString &systemType, const QString &frameId,
                                            const QString &upperType) const
    {
        Q_UNUSED(systemType)
        Q_UNUSED(frameId)
        Q_UNUSED(upperType)
        return {};
    }
    // The elements of a cluster setup of the system, in order; none when the
    // system has no such setup.
    virtual QVector<ClusterSetupElement> clusterSetupElements(const QString &systemType, const QString &setupId) const
    {
        Q_UNUSED(systemType)
        Q_UNUSED(setupId)
        return {};
    }
    // Builds the radiator of a speaker component for a filter setting on the
    // global thread pool. A future without a result (or a canceled one) is a
    // build that failed; the default builds nothing.
    virtual QFuture<Pxa::CompositeRadiator> buildRadiator(const QString &componentType, int filterSetting) const
    {
        Q_UNUSED(componentType)
        Q_UNUSED(filterSetting)
        return QFuture<Pxa::CompositeRadiator>();
    }

    // Whether a loudspeaker system of the vendor has its own signal processor
    // of the device type.
    virtual bool hasSystemWithDsp(quint8 vendor, int dspTypeId) const
    {
        Q_UNUSED(vendor)
        Q_UNUSED(dspTypeId)
        return false;
    }
    // The profiles of the loudspeaker systems (system category 4) whose vendor
    // and DSP type are the identity's and whose setups give its model ids:
    // none, one or several.
    virtual QVector<PresetDeviceSpec> deviceSpecsFor(const Pxa::DeviceIdentity &identity) const
    {
        Q_UNUSED(identity)
        return {};
    }
    // What a speaker system with DSPs of its own (categories 3 and 4) says of
    // its filters and channels.
    struct DspSystemInfo
    {
        int category = 0;
        // Rules choose the filter set from the components.
        bool hasFilterSelection = false;
        // The filter sets it lists; the first is the default.
        QStringList filtersetIds;
        // The channels of a flown system are routed from the bottom up.
        bool flyingRoutedFromBottom = false;
        int dspTypeId = 0;
    };
    virtual DspSystemInfo dspSystemInfo(const QString &systemType) const
    {
        Q_UNUSED(systemType)
        return {};
    }
    // What a cluster setup names for beam steering and filters.
    struct SetupFilterInfo
    {
        QString setupId;
        QString filterset;
        QString xglcBoxType;
        QString xglcInternalFilter;
        QString xglcFrame;
    };
    virtual SetupFilterInfo setupFilterInfo(const QString &systemType, const QString &setupId) const
    {
        Q_UNUSED(systemType)
        Q_UNUSED(setupId)
        return {};
    }
    // The filter set that the system's filter-set rules choose for these
    // component types; empty when no rule is met.
    virtual QString filtersetForComponents(const QString &systemType, const QStringList &componentTypes) const
    {
        Q_UNUSED(systemType)
        Q_UNUSED(componentTypes)
        return QString();
    }
    // The DSP settings ("dsps") of a speaker component; none when it is not
    // an installed speaker component.
    virtual std::vector<SpeakerComponentDescription::DspDefinition>
    componentDspDefinitions(const QString &componentType) const
    {
        Q_UNUSED(componentType)
        return {};
    }
    // The DSP filter stack of a channel's filter reference in a filter set;
    // null when the definition cannot resolve it.
    virtual ChannelFilterStackPtr dspFilterStack(const QString &dsdId, const QString &reference,
                                                 const QString &filtersetId) const
    {
        Q_UNUSED(dsdId)
        Q_UNUSED(reference)
        Q_UNUSED(filtersetId)
        return nullptr;
    }

    // Whether every crossover preset key is listed by some installed
    // definition's preset library.
    virtual bool containsAllSpeakerPresets(const QVector<Pxa::XoverPresetInfoList::Key> &keys) const
    {
        return keys.isEmpty();
    }
    // Whether the definition is installed and its preset library lists the key.
    virtual bool definitionListsSpeakerPreset(const QString &dsdId, const Pxa::XoverPresetInfoList::Key &key) const
    {
        Q_UNUSED(dsdId)
        Q_UNUSED(key)
        return false;
    }
};

} // namespace Pxl
