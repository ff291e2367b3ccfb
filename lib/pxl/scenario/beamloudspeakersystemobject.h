#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/beam/beamblob.h"
#include "pxl/beam/beamconfigurationid.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxa {
class DPreset;
}

namespace RqBin {
class PresetContext;
}

namespace Pxl {

// A beam-steering loudspeaker system: a self-powered loudspeaker system
// (category 1 with a dsp row) whose channels are driven through individual
// filters. Its DSP row carries one working preset, the beam preset, with the
// channels' FIR and IIR filters and limiters written from the speaker
// definition, and the stored settings of the beam-steering design (the beam
// blob) with the algorithm that made them. The object tells whether the
// design still fits the scenario (the filter state) and whether the preset
// still fits the speaker definition.
class BeamLoudspeakerSystemObject : public LoudspeakerSystemObject
{
    Q_OBJECT
public:
    // One DSP setting of a component: an amplifier module.
    struct Module
    {
        quint16 modelId = 0;
        std::vector<SpeakerComponentDescription::DspChannel> channels;
        std::optional<double> adcInDbu;
        // The definition the channels' filter references belong to.
        QString definitionId;
        bool isSub = false;
    };
    struct ChannelRecord
    {
        int route = 0;
        QString filter;
        double dacOutDbu = 0.0;
        double ampGain = 0.0;
        std::shared_ptr<SpeakerComponentDescription::Limiter> limiter;
        // Null when the definition does not resolve the filter.
        ChannelFilterStackPtr stack;
        bool isSub = false;
    };
    struct ChannelStack
    {
        ChannelFilterStackPtr stack;
        bool isSub = false;
        // A silent stand-in for a channel without filters.
        bool isPlaceholder = false;
    };
    struct ChannelMapEntry
    {
        // The DSP setting over the whole system and the channel within it.
        int module = 0;
        int position = 0;
        int componentRow = 0;
        int route = 0;
    };

    // Throws ScenarioDataInconsistency ("Beam Preset %1 invalid", "Unexpected
    // Preset Type %1 in %2") when the device has a dsp row whose preset
    // cannot be used.
    BeamLoudspeakerSystemObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row);
    ~BeamLoudspeakerSystemObject() override;

    Pxa::DPreset *beamPreset() const { return m_beamPreset; }
    bool isPresetDsdCompatible() const { return m_presetDsdCompatible; }
    // Why the preset does not fit the definition; empty when it fits (or
    // when its filters cannot be written at all: filterWriteFailure).
    QString presetDsdMismatch() const { return m_presetMismatch; }
    // Why the definition's beam filters could not be written into the beam
    // preset the last time they were (by rebuildFilters or by the check
    // whether the preset fits the definition); empty when they could. Such a
    // preset does not hold the system's processing.
    QString filterWriteFailure() const { return m_filterFailure; }
    bool isWriteBackPending() const { return m_writeTimer && m_writeTimer->isActive(); }

    QVector<Module> modules();
    int channelCount();
    // Throws ScenarioDataInconsistency ("No DSP description for BSA system
    // %1") when the system has no modules. adcInDbu receives the first
    // module's analog input level.
    QVector<ChannelRecord> channelRecords(std::optional<double> *adcInDbu = nullptr);
    // Copies, one per channel, that the simulation may use on any thread.
    std::vector<ChannelStack> channelFilterStacks();
    // Seconds: the latency of the first module's converters for the DSP
    // types that have it.
    double channelDelayOffset(int channel);
    // The offsets of the channels 0 to count - 1, the modules read once.
    QVector<double> channelDelayOffsets(int count);
    QVector<ChannelMapEntry> channelMap(bool sorted);
    bool isComponentOrderReversed();

    // The filter set of the written filters: the preset's own item, or, for a
    // DSP type whose preset has no place for it, the set the definition
    // selects for this system (its rules or setup, else its first set).
    QString filtersetId();
    QString selectedFilterset();
    void setFilterset(const QString &filterset);
    // The definition's filters into the beam preset (folded into FIRs), the
    // filter state Off and the preset marked as fitting the definition.
    void rebuildFilters();
    void reselectFilterset(bool useDefault);
    void reevaluateFilterState();
    // An audience area changed (or was removed) that the design may rely on.
    void onListenerObjectChanged(AbstractPersistentObject *listenerObject);
    void onSpeakerDefinitionsChanged(const QStringList &componentIds);

    // What the configuration id covers of this system now.
    BeamGeometrySystem geometryRecord();
    // The id of the system and the areas the roles name, as they are now in
    // the listener objects model (null: the devices model's).
    QByteArray configurationId(const QMap<qint32, Mom::AreaType> &areaTypes,
                               AbstractPersistentObjectsModel *listenerObjects = nullptr);

    // Overrides of the device and loudspeaker-system behaviour.
    int filterState() override;
    bool isPresetEditable() override { return m_presetDsdCompatible; }
    bool hasBeamConfiguration() override;
    Pxa::DPreset *activePreset() override { return m_beamPreset; }
    QVector<quint16> requiredModelIds() override;
    QString verifyPreset(Pxa::DPreset *preset) override;
    void onPresetApplied() override { reevaluateFilterState(); }
    void reloadRouting() override;
    bool isConfigurationConsistent() override;
    void commitPendingEdits() override;
    // Those of a loudspeaker system, a stored preset that could not be read
    // and beam filters that could not be written.
    QList<Warning> warnings() const override;

protected:
    void beforeValueSet(const QString &key, const QVariant &value) override;
    QVariant calcValue(const QString &name) override;
    ChangeResult applyCalcValue(const QString &name, const QVariant &value) override;
    void onComponentValueChanged(const QString &key) override;

private:
    void initPreset();
    void loadContext();
    void writeBack();
    bool computePresetDsdCompatible(QString *mismatch);
    void updatePresetDsdCompatible();
    // Keeps the failure (empty: none) and tells the warning list on a change.
    void setFilterWriteFailure(const QString &failure);
    // The components in the order the modules follow.
    QVector<LoudspeakerComponentObject *> routedComponents();
    // The value as the beam preset's output item of the tag stores it.
    double quantisedToOutputItem(const QString &tag, double value) const;

    Pxa::DPreset *m_beamPreset = nullptr;
    QTimer *m_writeTimer = nullptr;
    QSharedPointer<RqBin::PresetContext> m_context;
    bool m_presetDsdCompatible = true;
    // Why the stored preset was not read; empty when it was (or there is none).
    QString m_presetFailure;
    QString m_filterFailure;
    QString m_presetMismatch;
};

// The record the configuration id is made of: the system's place, setup and
// components, and the outline of every area the roles do not ignore, read
// from the listener objects model.
QMap<qint32, BeamGeometryArea> beamGeometryAreas(const QMap<qint32, Mom::AreaType> &areaTypes,
                                                 AbstractPersistentObjectsModel *listenerObjects);

// The beam filters of the system into the preset: channels prepared, one
// output per channel with its filters (folded into FIRs withFir) and
// limiters, and the system's identity where the preset has room for it.
void writeBeamFilters(BeamLoudspeakerSystemObject *system, Pxa::DPreset *preset, bool withFir);

} // namespace Pxl
