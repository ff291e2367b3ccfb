/*
 * Keeps the DSP preset of a beam-steering loudspeaker system in step with its build, its speaker
 * definition and the audience areas. The constructor reads the stored preset XML; later edits of
 * the preset tree restart a short timer whose timeout writes the XML back. modules and
 * channelRecords flatten the components, in routed order, into a channel list, and
 * writeBeamFilters turns that list into the preset's outputs, so channel index and output index
 * must agree throughout. A separate filter state says whether the beam design held in the preset
 * still fits; moving the system, changing a component or editing a used area makes it stale.
 * Failures and mismatches are kept as texts that warnings() shows.
 */
#include "pxl/scenario/beamloudspeakersystemobject.h"

#include <QBuffer>
#include <QMetaEnum>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/rqbin/rqbinpresetcontext.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/core/orv.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/scenarioerrors.h"

namespace Pxl {

namespace {

const Pxa::TIAddr beamFiltersetAddress{"device", "filterset-id"};
const Pxa::TIAddr beamAlgorithmIdAddress{"device", "algorithm-id"};
const Pxa::TIAddr beamAlgorithmVersionAddress{"device", "algorithm-version"};
// The algorithm id of a preset whose beam steering is off.
const int beamAlgorithmOff = 3;
// The version of the beam-steering algorithm this program's designs carry.
const int beamAlgorithmVersionCurrent = 5;

// A null preset, an absent item and a value that is no integer all end in fallback, because ok
// stays false in each case.
int beamPresetInt(const Pxa::DPreset *preset, const Pxa::TIAddr &address, int fallback)
{
    const Pxa::TreeItem *item = preset ? preset->findItem(address) : nullptr;
    bool ok = false;
    const int value = item ? item->value().toInt(&ok) : fallback;
    return ok ? value : fallback;
}

// Keys whose change moves the system or changes its build: a design made
// before no longer fits.
bool beamStalingKey(const QString &key)
{
    static const QStringList keys{QStringLiteral("dsp.device_type_id"),
                                  QStringLiteral("dsp.model_id"),
                                  QStringLiteral("dsp.vendor_id"),
                                  QStringLiteral("ls.pos_x"),
                                  QStringLiteral("ls.pos_y"),
                                  QStringLiteral("ls.pos_z"),
                                  QStringLiteral("ls.dir_phi"),
                                  QStringLiteral("ls.cluster_setup"),
                                  QStringLiteral("calc.n_components_wo_baseframe"),
                                  QStringLiteral("calc.base_setup")};
    return keys.contains(key);
}

QString beamFilterStateName(int state)
{
    const QMetaEnum names = QMetaEnum::fromType<Orv::FilterState>();
    const char *name = names.valueToKey(state);
    return name ? QString::fromLatin1(name) : QString::number(state);
}

} // namespace

// A negative dspId means there is no preset to read. Only ScenarioDataInconsistency is caught
// here; other exceptions leave the constructor.
BeamLoudspeakerSystemObject::BeamLoudspeakerSystemObject(AbstractPersistentObjectsModel *model,
                                                         const QSqlRecord &row)
    : LoudspeakerSystemObject(model, row)
{
    if (dspId() < 0)
        return;
    // A stored preset that does not fit marks this system alone: the rest of
    // the scenario still loads.
    try {
        initPreset();
    } catch (const ScenarioDataInconsistency &e) {
        m_presetFailure = e.message();
        qCWarning(lcScenario).noquote() << "Preset of" << name() << "not read:" << m_presetFailure;
    }
}

// The stored texts are escaped before they go in, since the messages themselves are rich text with
// line breaks.
QList<DeviceObject::Warning> BeamLoudspeakerSystemObject::warnings() const
{
    QList<Warning> found = LoudspeakerSystemObject::warnings();
    // The text is the program's own, with the system's name in it.
    if (!m_presetFailure.isEmpty())
        found.append({2, tr("The stored preset of this Speaker System cannot be read:<br/>%1")
                             .arg(m_presetFailure.toHtmlEscaped())});
    if (!m_filterFailure.isEmpty())
        found.append({2, tr("The beam filters of this Speaker System cannot be written into its preset:<br/>%1")
                             .arg(m_filterFailure.toHtmlEscaped())});
    if (!m_presetMismatch.isEmpty())
        found.append({2, tr("The DSP settings of this Speaker System do not fit its speaker definition: %1.<br/>"
                            "\"Reset DSP Parameters\" rebuilds them from the definition.")
                             .arg(m_presetMismatch.toHtmlEscaped())});
    return found;
}

BeamLoudspeakerSystemObject::~BeamLoudspeakerSystemObject() = default;

// Reads the preset, checks its type and only then stores it in m_beamPreset, so a throw leaves
// that member as it was. The signal connections come last.
void BeamLoudspeakerSystemObject::initPreset()
{
    qCDebug(lcScenario) << "initPreset on BeamLoudspeaker...";
    // QBuffer works on this array without copying it, so it must stay alive until the reader is
    // done.
    QByteArray xml = decodeStoredPresetXml(dspValueAt(DspUserPreset).toByteArray());
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    DevicesModel *devices = devicesModel();
    DCRUniversal *registry = devices ? devices->registry() : nullptr;
    Pxa::DPreset *preset = registry ? Pxa::readPresetXmlWithParent(&buffer, registry, this) : nullptr;
    if (!preset)
        throw ScenarioDataInconsistency(QStringLiteral("Beam Preset %1 invalid").arg(name()));
    const int expected = globalPresetTypeIdForDeviceType(deviceTypeId());
    // The type must be the one that belongs to the device type; the rejected preset is deleted
    // here because nothing keeps a pointer to it after the throw.
    if (preset->presetTypeId() != expected) {
        const int found = preset->presetTypeId();
        delete preset;
        throw ScenarioDataInconsistency(QStringLiteral("Unexpected Preset Type %1 in %2").arg(found).arg(name()));
    }
    m_beamPreset = preset;
    m_context = QSharedPointer<RqBin::PresetContext>::create(deviceTypeId());
    // The context is filled before the preset receives it.
    loadContext();
    m_beamPreset->setContext(m_context);

    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    // Every change restarts the interval, so a burst is saved once: edits at 0, 40 and 80 ms lead
    // to one write at about 180 ms.
    m_writeTimer->setInterval(100);
    const auto audioChange = [this]() {
        emit somethingChanged(QStringLiteral("calc.preset_audio"));
        m_writeTimer->start();
    };
    // Connected only after the context is set, so that the setup above neither starts the timer
    // nor is reported as a change of the audio.
    connect(m_beamPreset, &Pxa::DPreset::presetChanged, this, audioChange);
    connect(m_beamPreset, &Pxa::DPreset::structureChanged, this, audioChange);
    connect(m_beamPreset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
        const QString tag = address.lastTag();
        // A new name or colour has to be saved but does not alter the sound, so it starts the
        // timer without the audio signal.
        if (tag != QLatin1String("name") && tag != QLatin1String("colour"))
            emit somethingChanged(QStringLiteral("calc.preset_audio"));
        m_writeTimer->start();
    });
    // Stops a waiting save while the preset is about to be replaced, so that no half-changed tree
    // is written; presetChanged starts the timer again.
    connect(m_beamPreset, &Pxa::DPreset::presetAboutToChange, m_writeTimer, &QTimer::stop);
    connect(m_writeTimer, &QTimer::timeout, this, &BeamLoudspeakerSystemObject::writeBack);
    refreshPresetModified();
    updatePresetDsdCompatible();
}

// Gives the context the number of channels of each module, for example [2, 3] for two modules with
// 2 and 3 channels. The input level is taken from the first module; if that has none, the
// context's value is left alone.
void BeamLoudspeakerSystemObject::loadContext()
{
    if (!m_context)
        return;
    const QVector<Module> list = modules();
    QVector<int> division;
    for (const Module &module : list)
        division.append(int(module.channels.size()));
    m_context->setOutDivision(division);
    if (!list.isEmpty() && list.first().adcInDbu)
        m_context->setAdcInDbuOverride(*list.first().adcInDbu);
}

// Stopping the timer first lets a direct call take the place of the waiting one instead of saving
// twice.
void BeamLoudspeakerSystemObject::writeBack()
{
    if (m_writeTimer)
        m_writeTimer->stop();
    if (m_beamPreset)
        setValue(QStringLiteral("dsp.user_preset"), encodeStoredPresetXml(*m_beamPreset));
}

// Saves at once what would otherwise wait for the timer, and does nothing if no save is due.
void BeamLoudspeakerSystemObject::commitPendingEdits()
{
    if (isWriteBackPending())
        writeBack();
}

// Returns the components in the order in which DSP channels are assigned to them. The reversal
// works on a copy, so the order of components() is untouched.
QVector<LoudspeakerComponentObject *> BeamLoudspeakerSystemObject::routedComponents()
{
    QVector<LoudspeakerComponentObject *> list = components();
    if (isComponentOrderReversed())
        std::reverse(list.begin(), list.end());
    return list;
}

// A known first component rules the reversal out before the library is asked; without a library
// the order is not reversed.
bool BeamLoudspeakerSystemObject::isComponentOrderReversed()
{
    if (isFirstComponentKnown())
        return false;
    ScenarioSpeakerLibrary *library = speakerLibrary();
    return library && library->dspSystemInfo(systemType()).flyingRoutedFromBottom;
}

// Builds one module per DSP definition, so a component may give several or none. The list is
// rebuilt on each call from the current components and is empty without a library.
QVector<BeamLoudspeakerSystemObject::Module> BeamLoudspeakerSystemObject::modules()
{
    QVector<Module> list;
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        return list;
    for (LoudspeakerComponentObject *component : routedComponents()) {
        const QString type = component->componentType();
        const bool sub = library->isSubComponent(type);
        for (const SpeakerComponentDescription::DspDefinition &setting : library->componentDspDefinitions(type)) {
            Module module;
            module.modelId = setting.modelId;
            module.channels = setting.channels;
            module.adcInDbu = setting.adcInDbu;
            module.definitionId = setting.definitionId;
            module.isSub = sub;
            list.append(module);
        }
    }
    return list;
}

int BeamLoudspeakerSystemObject::channelCount()
{
    int total = 0;
    for (const Module &module : modules())
        total += int(module.channels.size());
    return total;
}

// Flattens the modules into one record per channel; the position in the list is the output number.
// An empty module list throws, so callers do not get an empty result for a system without a DSP
// description.
QVector<BeamLoudspeakerSystemObject::ChannelRecord>
BeamLoudspeakerSystemObject::channelRecords(std::optional<double> *adcInDbu)
{
    const QVector<Module> list = modules();
    if (list.isEmpty())
        throw ScenarioDataInconsistency(QStringLiteral("No DSP description for BSA system %1").arg(name()));
    if (adcInDbu)
        *adcInDbu = list.first().adcInDbu;
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const QString filterset = filtersetId();
    QVector<ChannelRecord> records;
    for (const Module &module : list) {
        for (const SpeakerComponentDescription::DspChannel &channel : module.channels) {
            ChannelRecord record;
            record.route = channel.route;
            record.filter = channel.filter;
            record.dacOutDbu = channel.dacOutDbu;
            record.ampGain = channel.ampGain;
            record.limiter = channel.limiter;
            // May be null when there is no stack for this filter set; channelFilterStacks then
            // puts a muted one in its place.
            record.stack = library ? library->dspFilterStack(module.definitionId, channel.filter, filterset) : nullptr;
            record.isSub = module.isSub;
            records.append(record);
        }
    }
    return records;
}

// Converts the value to the item's binary form and back, which gives the value the preset can
// really hold. Without a preset or a description it is returned unchanged.
double BeamLoudspeakerSystemObject::quantisedToOutputItem(const QString &tag, double value) const
{
    const Pxa::TreeItemDescription *description = m_beamPreset ? m_beamPreset->itemDescription(tag) : nullptr;
    if (!description)
        return value;
    return description->variantFromBinaryValue(description->binaryValueFromVariant(value)).toDouble();
}

// Combines each channel's stack with its delay offset, levels and gain. The results are copies, so
// the stacks that came from the library are not modified.
std::vector<BeamLoudspeakerSystemObject::ChannelStack> BeamLoudspeakerSystemObject::channelFilterStacks()
{
    std::optional<double> adc;
    const QVector<ChannelRecord> records = channelRecords(&adc);
    // The amplifier's own full-scale level serves when the first module does not state an input
    // level.
    const double inputLevel = adc ? *adc : Pxa::AmplifierCharacteristic(deviceTypeId()).adcFullScaleDbu();
    const QVector<double> offsets = channelDelayOffsets(records.size());
    std::vector<ChannelStack> stacks;
    stacks.reserve(size_t(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        const ChannelRecord &record = records[i];
        ChannelStack entry;
        entry.isSub = record.isSub;
        if (!record.stack) {
            // The muted placeholder keeps the following channels at their output numbers; skipping
            // the channel would shift them all by one.
            entry.stack = std::make_shared<ChannelFilterStack>(Pxa::FrequencyGrid::standard());
            entry.stack->mute();
            entry.isPlaceholder = true;
            stacks.push_back(entry);
            continue;
        }
        auto copy = std::make_shared<ChannelFilterStack>(*record.stack);
        const double offset = offsets[i];
        // The offset is moved out of the delay rather than added to it: with -0.0000104 the delay
        // becomes 0.0000104 longer and the offset takes the same amount back.
        copy->setDelay(copy->channelDelay() - offset);
        copy->setDelayOffset(offset);
        // 0 dBu is 0.7746 V, so 20 dBu asks for 7.746 V. The voltage is rounded as the output item
        // stores it and then turned back into dBu, so that the stack is computed with the level
        // the preset will hold.
        const double maxv = quantisedToOutputItem(QStringLiteral("maxv"), 0.7746 * std::pow(10.0, record.dacOutDbu / 20.0));
        copy->setOutputLevelDbu(20.0 * std::log10(maxv / 0.7746));
        copy->setInputLevelDbu(inputLevel);
        copy->setExternalGainDb(quantisedToOutputItem(QStringLiteral("extgain"), record.ampGain));
        entry.stack = copy;
        stacks.push_back(entry);
    }
    return stacks;
}

// Asks for just enough offsets to include this channel; a negative channel gives 0.
double BeamLoudspeakerSystemObject::channelDelayOffset(int channel)
{
    return channel < 0 ? 0.0 : channelDelayOffsets(channel + 1).value(channel);
}

// Returns exactly count entries, zeros where no offset applies, because channelFilterStacks
// indexes the result without a check.
QVector<double> BeamLoudspeakerSystemObject::channelDelayOffsets(int count)
{
    QVector<double> offsets(std::max(count, 0), 0.0);
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library || offsets.isEmpty())
        return offsets;
    const QVector<Module> list = modules();
    if (list.isEmpty())
        return offsets;
    const int type = library->dspSystemInfo(systemType()).dspTypeId;
    const double offset = (type == 257 || type == 273 || type == 1025) ? -0.0000104 : 0.0;
    // The first module's channels only.
    const int first = std::min(int(offsets.size()), int(list.first().channels.size()));
    for (int channel = 0; channel < first; ++channel)
        offsets[channel] = offset;
    return offsets;
}

// Tells for each channel its module, its place in the module, the row of its component and its
// route. Unsorted, the entries follow the output numbers. For two components in reversed order
// with one two-channel module each, the rows read 1, 1, 0, 0 and the modules 0, 0, 1, 1; sorting
// puts row 0 first and leaves the module numbers as they are.
QVector<BeamLoudspeakerSystemObject::ChannelMapEntry> BeamLoudspeakerSystemObject::channelMap(bool sorted)
{
    QVector<ChannelMapEntry> map;
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        return map;
    const QVector<LoudspeakerComponentObject *> ordered = routedComponents();
    const QVector<LoudspeakerComponentObject *> &rows = components();
    int module = 0;
    for (LoudspeakerComponentObject *component : ordered) {
        const int row = rows.indexOf(component);
        for (const SpeakerComponentDescription::DspDefinition &setting :
             library->componentDspDefinitions(component->componentType())) {
            for (int k = 0; k < int(setting.channels.size()); ++k)
                map.append({module, k, row, setting.channels[size_t(k)].route});
            // Counts definitions without channels too, so that the number matches the index into
            // modules().
            ++module;
        }
    }
    if (sorted)
        std::stable_sort(map.begin(), map.end(), [](const ChannelMapEntry &a, const ChannelMapEntry &b) {
            // Rows first, then routes within a row; the stable sort keeps equal routes of one
            // component in output order.
            return a.componentRow != b.componentRow ? a.componentRow < b.componentRow : a.route < b.route;
        });
    return map;
}

// The id stored in the preset takes precedence. Only a preset without that item falls back to the
// library, by selection or by the first filter set of the system, and the result can be empty.
QString BeamLoudspeakerSystemObject::filtersetId()
{
    if (!m_beamPreset)
        return QString();
    if (const Pxa::TreeItem *item = m_beamPreset->findItem(beamFiltersetAddress))
        return item->value().toString();
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        return QString();
    const ScenarioSpeakerLibrary::DspSystemInfo info = library->dspSystemInfo(systemType());
    return info.hasFilterSelection ? selectedFilterset() : info.filtersetIds.value(0);
}

// Depending on the category, the choice follows from the types of all components together or from
// the name of the cluster setup. It does not look at what the preset currently holds.
QString BeamLoudspeakerSystemObject::selectedFilterset()
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        return QString();
    const QString type = systemType();
    if (library->dspSystemInfo(type).category == 3) {
        QStringList types;
        for (LoudspeakerComponentObject *component : components())
            types << component->componentType();
        return library->filtersetForComponents(type, types);
    }
    return library->setupFilterInfo(type, clusterSetupName()).filterset;
}

void BeamLoudspeakerSystemObject::setFilterset(const QString &filterset)
{
    if (!m_beamPreset)
        return;
    // Has to happen before the rebuild, which reads the filter set back through filtersetId.
    if (m_beamPreset->findItem(beamFiltersetAddress))
        m_beamPreset->setValue(beamFiltersetAddress, filterset);
    rebuildFilters();
}

// Writes the outputs anew from the speaker definition. The states below are touched only after the
// write has succeeded.
void BeamLoudspeakerSystemObject::rebuildFilters()
{
    if (!m_beamPreset)
        return;
    try {
        writeBeamFilters(this, m_beamPreset, true);
    } catch (const Pxa::Exception &e) {
        // The preset keeps what it held; the state says nothing new. The
        // preset does not run the system's processing: the warning list and
        // the simulation say so.
        qCCritical(lcScenario).noquote() << "Beam filters of" << name() << "not written:" << e.message();
        setFilterWriteFailure(e.message());
        return;
    }
    setFilterWriteFailure(QString());
    // The outputs now hold the definition's own filters and no longer a beam design.
    setFilterState(Off);
    loadContext();
    // The outputs were written the same way computePresetDsdCompatible writes its copy for
    // comparison, so the result is set directly and signalled only if it differs from before.
    if (!m_presetMismatch.isEmpty()) {
        m_presetMismatch.clear();
        emit somethingChanged(QStringLiteral("calc.warnings"));
    }
    if (!m_presetDsdCompatible) {
        m_presetDsdCompatible = true;
        emit presetDsdCompatibilityChanged(true);
    }
}

// Each branch ends in a rebuild, even when the filter set stays the same. useDefault matters only
// for systems without a filter selection: true returns to the first filter set, false keeps the
// present one.
void BeamLoudspeakerSystemObject::reselectFilterset(bool useDefault)
{
    // Noted before the change, so that the signal at the end is sent only for a different filter
    // set.
    const QString old = filtersetId();
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const ScenarioSpeakerLibrary::DspSystemInfo info =
        library ? library->dspSystemInfo(systemType()) : ScenarioSpeakerLibrary::DspSystemInfo();
    if (info.hasFilterSelection)
        setFilterset(selectedFilterset());
    else if (useDefault && !info.filtersetIds.isEmpty())
        setFilterset(info.filtersetIds.first());
    else
        rebuildFilters();
    if (filtersetId() != old)
        emit somethingChanged(QStringLiteral("calc.filterset"));
}

// Compares the preset with what the definition would write now. A different filter set settles the
// answer before the costlier trial write. mismatch must not be null; it stays empty if the trial
// write fails, as that case has its own warning.
bool BeamLoudspeakerSystemObject::computePresetDsdCompatible(QString *mismatch)
{
    if (!m_beamPreset)
        return true;
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (library && library->dspSystemInfo(systemType()).hasFilterSelection) {
        const QString selected = selectedFilterset();
        const QString current = filtersetId();
        if (current != selected) {
            *mismatch = tr("its preset runs the filter set \"%1\", its speaker definition selects \"%2\"")
                            .arg(current, selected);
            return false;
        }
    }
    // Written as rebuildFilters writes them: each channel's chain folded into
    // its FIR, so that the outputs hold no IIR filter or equaliser of their own.
    std::unique_ptr<Pxa::DPreset> copy(m_beamPreset->clone());
    try {
        writeBeamFilters(this, copy.get(), true);
    } catch (const Pxa::Exception &e) {
        setFilterWriteFailure(e.message());
        return false;
    }
    setFilterWriteFailure(QString());
    if (presetsEquivalent(copy.get(), m_beamPreset))
        return true;
    *mismatch = tr("its preset's output filters, levels or limiters differ from those its speaker definition "
                   "writes (IIR filters or equalisers beside the folded FIR process the crossover twice)");
    return false;
}

// The text is handled apart from the flag because the reason can change while the answer stays
// false; each signal is sent only for a real change.
void BeamLoudspeakerSystemObject::updatePresetDsdCompatible()
{
    QString mismatch;
    const bool compatible = computePresetDsdCompatible(&mismatch);
    if (mismatch != m_presetMismatch) {
        m_presetMismatch = mismatch;
        emit somethingChanged(QStringLiteral("calc.warnings"));
    }
    if (compatible == m_presetDsdCompatible)
        return;
    m_presetDsdCompatible = compatible;
    emit presetDsdCompatibilityChanged(compatible);
}

void BeamLoudspeakerSystemObject::setFilterWriteFailure(const QString &failure)
{
    if (failure == m_filterFailure)
        return;
    m_filterFailure = failure;
    emit somethingChanged(QStringLiteral("calc.warnings"));
    // Whether the system can be simulated changed with it.
    emit somethingChanged(QStringLiteral("calc.preset_audio"));
}

// Refines the stored state by the algorithm version, and only when that state is UpToDate. With
// the current version 5, a stored 4 gives OldAlgorithm, 6 gives NewAlgorithm, and an absent
// version counts as -1 and so as old.
int BeamLoudspeakerSystemObject::filterState()
{
    if (!m_beamPreset)
        return Uninitialized;
    const int stored = storedFilterState();
    if (stored != UpToDate)
        return stored;
    const int version = beamPresetInt(m_beamPreset, beamAlgorithmVersionAddress, -1);
    if (version < beamAlgorithmVersionCurrent)
        return OldAlgorithm;
    if (version > beamAlgorithmVersionCurrent)
        return NewAlgorithm;
    return UpToDate;
}

// Derives the state from the preset's content instead of from events. An algorithm that is off
// decides first, before any design data is read; otherwise the design must be readable.
void BeamLoudspeakerSystemObject::reevaluateFilterState()
{
    if (!m_beamPreset) {
        setFilterState(Uninitialized);
        return;
    }
    updatePresetDsdCompatible();
    if (beamPresetInt(m_beamPreset, beamAlgorithmIdAddress, -1) == beamAlgorithmOff) {
        setFilterState(Off);
        return;
    }
    const std::optional<Mom::BeamBlob> blob = readBeamBlob(*m_beamPreset);
    if (!blob) {
        setFilterState(NotReproducible);
        return;
    }
    // The id is computed again from the present geometry, with the area roles stored in the
    // design, and must equal the id saved with it.
    setFilterState(configurationId(blob->areaTypes) == blob->configurationId ? UpToDate : NotReproducible);
}

// Matters only while a design is up to date or waiting to be recomputed. A removed area that the
// design used makes it NotReproducible, since the input is gone; another change asks for a new
// computation.
void BeamLoudspeakerSystemObject::onListenerObjectChanged(AbstractPersistentObject *listenerObject)
{
    const int stored = storedFilterState();
    if (!listenerObject || !m_beamPreset || (stored != UpToDate && stored != NeedRecompute))
        return;
    const std::optional<Mom::BeamBlob> blob = readBeamBlob(*m_beamPreset);
    if (!blob) {
        qCWarning(lcScenario).noquote() << "In" << name() << ": BeamBlob unreadable despite state"
                                        << beamFilterStateName(filterState());
        setFilterState(NotReproducible);
        return;
    }
    const auto it = blob->areaTypes.constFind(listenerObject->id());
    // Areas the design did not know, or was told to ignore, have no influence on it.
    if (it == blob->areaTypes.constEnd() || it.value() == Mom::AreaType::Ignore)
        return;
    setFilterState(listenerObject->isRemoved() ? NotReproducible : NeedRecompute);
}

void BeamLoudspeakerSystemObject::onSpeakerDefinitionsChanged(const QStringList &componentIds)
{
    for (LoudspeakerComponentObject *component : components()) {
        if (componentIds.contains(component->componentType())) {
            // One affected component is enough, as the check covers the whole system; returning
            // here avoids repeating it.
            updatePresetDsdCompatible();
            return;
        }
    }
}

// Collects the position, direction and build that enter the configuration id. The components are
// in the order of components(), not in routed order.
BeamGeometrySystem BeamLoudspeakerSystemObject::geometryRecord()
{
    BeamGeometrySystem record;
    record.x = value(QStringLiteral("ls.pos_x")).toDouble();
    record.y = value(QStringLiteral("ls.pos_y")).toDouble();
    record.z = value(QStringLiteral("ls.pos_z")).toDouble();
    record.dirPhi = value(QStringLiteral("ls.dir_phi")).toDouble();
    record.baseSetup = value(QStringLiteral("calc.base_setup")).toString();
    for (LoudspeakerComponentObject *component : components())
        record.components.append({component->componentType(), component->mountAngle()});
    return record;
}

// Without a given model the one of the devices model is used; if that is absent too, the id is
// built with no areas.
QByteArray BeamLoudspeakerSystemObject::configurationId(const QMap<qint32, Mom::AreaType> &areaTypes,
                                                        AbstractPersistentObjectsModel *listenerObjects)
{
    if (!listenerObjects) {
        DevicesModel *devices = devicesModel();
        listenerObjects = devices ? devices->listenerObjectsModel() : nullptr;
    }
    return beamConfigurationId(geometryRecord(), areaTypes, beamGeometryAreas(areaTypes, listenerObjects));
}

// Ignored, unknown and removed areas are left out, so removing a used area changes the input of
// the configuration id. The map is ordered by area id, which makes the result independent of the
// row order in the model.
QMap<qint32, BeamGeometryArea> beamGeometryAreas(const QMap<qint32, Mom::AreaType> &areaTypes,
                                                 AbstractPersistentObjectsModel *listenerObjects)
{
    QMap<qint32, BeamGeometryArea> areas;
    if (!listenerObjects)
        return areas;
    for (auto it = areaTypes.cbegin(); it != areaTypes.cend(); ++it) {
        if (it.value() == Mom::AreaType::Ignore)
            continue;
        auto *area = qobject_cast<ListenerAreaObject *>(listenerObjects->objectAt(listenerObjects->rowOfId(it.key())));
        if (!area || area->isRemoved())
            continue;
        BeamGeometryArea record;
        record.shape = area->objectType();
        for (const QPointF &point : area->outline())
            record.outline.append({point.x(), point.y(), area->heightAt(point)});
        areas.insert(it.key(), record);
    }
    return areas;
}

bool BeamLoudspeakerSystemObject::hasBeamConfiguration()
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (!library)
        return false;
    const ScenarioSpeakerLibrary::SetupFilterInfo setup = library->setupFilterInfo(systemType(), clusterSetupName());
    return !setup.setupId.isEmpty() && !setup.xglcBoxType.isEmpty() && !setup.xglcInternalFilter.isEmpty();
}

// One id per module in routed order, with repeats kept.
QVector<quint16> BeamLoudspeakerSystemObject::requiredModelIds()
{
    QVector<quint16> ids;
    for (const Module &module : modules())
        ids.append(module.modelId);
    return ids;
}

// An empty text means that the preset fits. A null preset counts as 0 outputs, so it fits only a
// system without channels.
QString BeamLoudspeakerSystemObject::verifyPreset(Pxa::DPreset *preset)
{
    const int outputs = preset ? preset->deviceItem()->childCount(QStringLiteral("output")) : 0;
    const int channels = channelCount();
    if (outputs == channels)
        return QString();
    return tr("Unexpected number of channels: got %1, expected %2").arg(outputs).arg(channels);
}

// Passing false keeps the present filter set where the system offers no selection.
void BeamLoudspeakerSystemObject::reloadRouting()
{
    reselectFilterset(false);
}

bool BeamLoudspeakerSystemObject::isConfigurationConsistent()
{
    return m_beamPreset && verifyPreset(m_beamPreset).isEmpty();
}

void BeamLoudspeakerSystemObject::beforeValueSet(const QString &key, const QVariant &value)
{
    LoudspeakerSystemObject::beforeValueSet(key, value);
    // The stored state is tested rather than filterState(), so a design made with another
    // algorithm version becomes stale too. Other states, such as Off, are left alone.
    if (storedFilterState() == UpToDate && beamStalingKey(key))
        setFilterState(NeedRecompute);
}

// The key is not looked at: a change of whichever component value makes the design stale.
void BeamLoudspeakerSystemObject::onComponentValueChanged(const QString &)
{
    if (storedFilterState() == UpToDate)
        setFilterState(NeedRecompute);
}

QVariant BeamLoudspeakerSystemObject::calcValue(const QString &name)
{
    if (name == QLatin1String("filterset"))
        return filtersetId();
    return LoudspeakerSystemObject::calcValue(name);
}

// The filter set lives in the preset, so the value goes through setFilterset, which also rebuilds
// the filters and, if that succeeds, switches the state to Off.
AbstractPersistentObject::ChangeResult BeamLoudspeakerSystemObject::applyCalcValue(const QString &name,
                                                                                  const QVariant &value)
{
    if (name == QLatin1String("filterset")) {
        setFilterset(value.toString());
        return ChangeResult(QSet<QString>(), value);
    }
    return LoudspeakerSystemObject::applyCalcValue(name, value);
}

// Fills a preset, the system's own or a clone, with one output per channel. The filter data comes
// from the system, whose filter set is read from its own preset even when a clone is being
// written.
void writeBeamFilters(BeamLoudspeakerSystemObject *system, Pxa::DPreset *preset, bool withFir)
{
    preparePresetForChannels(*preset);
    std::vector<ChannelFilterStackPtr> stacks;
    for (const BeamLoudspeakerSystemObject::ChannelStack &entry : system->channelFilterStacks())
        stacks.push_back(entry.stack);
    // Folds each channel's chain into its FIR; without it the stacks are written as they are.
    if (withFir)
        stacks = firizeChannelStacks(stacks);
    std::vector<std::shared_ptr<SpeakerComponentDescription::Limiter>> limiters;
    for (const BeamLoudspeakerSystemObject::Module &module : system->modules()) {
        // Same order as the stacks, and channels without a limiter add a null entry, so index i
        // means the same channel in both lists.
        for (const SpeakerComponentDescription::DspChannel &channel : module.channels)
            limiters.push_back(channel.limiter);
    }
    if (Pxa::TreeItem *spec = preset->findItem(Pxa::TIAddr{"device", "component-spec-mini"})) {
        const Pxa::DeviceIdentity own = system->deviceSpec();
        // Keeps vendor and device type and replaces the list of models by the one the present
        // build needs.
        writeDeviceIdentityItem(Pxa::DeviceIdentity(own.vendor, own.deviceTypeId, system->requiredModelIds()), spec);
    }
    Pxa::TreeItem *device = preset->deviceItem();
    // The count is set before the loop so that child i exists for every stack.
    device->setChildCount(QStringLiteral("output"), int(stacks.size()));
    for (size_t i = 0; i < stacks.size(); ++i) {
        Pxa::TreeItem *output = device->child(QStringLiteral("output"), int(i));
        writeChannel(*stacks[i], output);
        if (i < limiters.size() && limiters[i])
            writeLimiters(*limiters[i], output);
    }
}

} // namespace Pxl
