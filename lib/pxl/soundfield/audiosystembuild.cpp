#include "pxl/soundfield/audiosystembuild.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QVector>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

#include "pxa/core/exception.h"
#include "pxa/dsp/excitationspectrum.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/futurefunctor.h"
#include "pxa/future/futureobserver.h"
#include "pxa/future/unhandledexception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/objectinputs.h"
#include "pxl/scenario/routingobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioroutingmodel.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/scenario/systemgeometry.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "pxl/soundfield/componentradiatorcache.h"
#include "pxl/soundfield/modelbuildcache.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

namespace {

using Speaker = Pxa::AudioSystem::Speaker;
using ExtendedSystem = AudioSystemRoutingBuilder::ExtendedSystem;

// Runs fn on the global pool; an exception that is no QException travels as
// an UnhandledException that keeps its text.
template<typename Fn>
auto buildOnPool(Fn fn) -> QFuture<decltype(fn())>
{
    return QtConcurrent::run([fn]() {
        try {
            return fn();
        } catch (const QException &) {
            throw;
        } catch (...) {
            throw Pxa::UnhandledException(std::current_exception());
        }
    });
}

// Runs fn here and now: a finished future of its result or its error.
template<typename Fn>
auto buildHere(Fn fn) -> QFuture<decltype(fn())>
{
    Pxa::DeferredFuture<decltype(fn())> done;
    try {
        done.complete(fn());
    } catch (...) {
        done.failWithCurrentException();
    }
    return done.future();
}

template<typename T>
QFuture<T> finishedBuildFuture(const T &value)
{
    Pxa::DeferredFuture<T> done;
    done.complete(value);
    return done.future();
}

template<typename T>
bool buildAllFinished(const QVector<QFuture<T>> &futures)
{
    return std::all_of(futures.begin(), futures.end(), [](const QFuture<T> &f) { return f.isFinished(); });
}

// Finishes once every future has finished or was canceled, in the thread of
// context; at once when all have (or for none).
template<typename T>
QFuture<void> buildAllSettled(QObject *context, const QVector<QFuture<T>> &futures)
{
    Pxa::DeferredFuture<void> done;
    QVector<QFuture<T>> pending;
    for (const QFuture<T> &future : futures) {
        if (!future.isFinished())
            pending.append(future);
    }
    if (pending.isEmpty()) {
        done.complete();
        return done.future();
    }
    struct Settling
    {
        Pxa::DeferredFuture<void> done;
        int remaining = 0;
    };
    auto state = std::make_shared<Settling>();
    state->done = done;
    state->remaining = pending.size();
    const auto settle = [state]() {
        if (--state->remaining == 0)
            state->done.complete();
    };
    for (const QFuture<T> &future : qAsConst(pending))
        Pxa::observeFuture<T>(
            context, future, [settle](const QFuture<T> &) { settle(); }, [settle]() { settle(); });
    return done.future();
}

bool buildValueSet(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}

Pxa::Point buildPointOf(const QVector3D &v)
{
    return {double(v.x()), double(v.y()), double(v.z())};
}

// The "inputtype" of each input of a preset, in order.
QVector<int> buildInputTypesOf(Pxa::DPreset *preset)
{
    QVector<int> types;
    if (!preset)
        return types;
    const QString input = QStringLiteral("input");
    const int count = preset->childCount(Pxa::TIAddr::deviceRoot(), input);
    for (int i = 0; i < count; ++i) {
        const Pxa::TreeItem *item = preset->item(Pxa::TIAddr::deviceRoot().child(input, i));
        const QString key = QStringLiteral("inputtype");
        types.append(item && item->hasChild(key) ? item->childValue(key).toInt() : 16);
    }
    return types;
}

AmplifierRecord buildAmplifierRecord(DeviceObject *amplifier)
{
    AmplifierRecord record;
    record.name = amplifier->name();
    // A working preset of user settings names no sources; its base does.
    Pxa::DPreset *routing = amplifier->activePreset();
    if (auto *first = qobject_cast<AmplifierObject *>(amplifier)) {
        const Pxa::TIAddr input = Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0);
        const Pxa::TreeItem *item = routing && routing->exists(input) ? routing->item(input) : nullptr;
        if (item && !item->hasChild(QStringLiteral("inputtype")) && first->referencePreset())
            routing = first->referencePreset();
    }
    record.inputTypes = buildInputTypesOf(routing);
    record.userInput = amplifier->userInput();
    return record;
}

// A composite holding clones of the members, the component's place and gain.
Pxa::CompositeRadiatorPtr buildPlacedComposite(const SpeakerComponentRecord &component)
{
    auto composite = std::make_shared<Pxa::CompositeRadiator>();
    composite->setPlacement(component.placement);
    composite->setGainDb(component.gainDb);
    return composite;
}

// What wires a system with its own DSP: per component in order its element
// count and the element each DSP channel drives, and whether the channels run
// from the bottom component up (as the system's own channel list counts
// them: a flown line of a description routed from the bottom, never a
// ground stack, whose components already run upward).
void buildBeamWiring(LoudspeakerSystemObject *system, const ScenarioSpeakerLibrary *library,
                     LoudspeakerSystemRecord &record)
{
    if (!library || !record.hasOwnDsp())
        return;
    if (auto *beam = qobject_cast<BeamLoudspeakerSystemObject *>(system))
        record.flyingRoutedFromBottom = beam->isComponentOrderReversed();
    for (LoudspeakerComponentObject *component : system->components()) {
        BeamComponentRecord entry;
        if (component->category() == 0) {
            const QString type = component->componentType();
            entry.elementCount = library->componentElementNames(type).size();
            for (const SpeakerComponentDescription::DspDefinition &dsp : library->componentDspDefinitions(type))
                entry.channelRoutes.append(dsp.channelRoutes());
        }
        record.components.append(entry);
    }
}

// A system's part of the wiring (its auto-EQ's row aside).
LoudspeakerSystemRecord buildWiringRecord(LoudspeakerSystemObject *system, const ScenarioSpeakerLibrary *library)
{
    LoudspeakerSystemRecord record;
    record.name = system->name();
    record.category = library ? library->systemCategory(system->systemType()) : 0;
    record.inputClass = inputClassOfObject(system);
    buildBeamWiring(system, library, record);
    const QMultiMap<int, int> inputs = feedingAmplifierInputs(system);
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
        record.feedingInputs.append({it.key(), it.value()});
    return record;
}

// What each amplifier's model is made from: its presets (by their
// revisions), its converter and the source its user input names. The second
// generation's loudspeaker presets come from the definitions, whose change
// clears the cache.
QByteArray buildAmplifierKey(ModelBuildCache &cache, const QList<AmplifierObject *> &amplifiers,
                             const QList<Amplifier2Object *> &amplifiers2)
{
    QByteArray amplifierKey;
    QDataStream out(&amplifierKey, QIODevice::WriteOnly);
    const auto presetKey = [&cache, &out](Pxa::DPreset *preset) {
        out << quint64(quintptr(preset)) << cache.presetRevision(preset);
    };
    for (AmplifierObject *amplifier : amplifiers) {
        DbManager *definition = amplifier->dspDefinition();
        out << amplifier->id() << amplifier->userInput() << (definition ? definition->ampHardware().hardwareId() : 0);
        presetKey(amplifier->activePreset());
        presetKey(amplifier->referencePreset());
    }
    for (Amplifier2Object *amplifier : amplifiers2) {
        out << amplifier->id() << amplifier->userInput();
        presetKey(amplifier->activePreset());
    }
    return amplifierKey;
}

// Everything the limiting levels of a build depend on, and nothing of where
// its systems stand or how they are turned: the wiring, each system's
// components, gains and DSP model (by identity, or design while it is made:
// a kept model is the same one), the virtual matrix's preset (by its revision), the excitation (by
// address: the store holds it), the default levels and the air.
QByteArray buildLevelKey(const AudioSystemBuildInput &input, quint64 generation, bool applyInputSignal,
                         const void *matrixPreset, quint64 matrixRevision, const QByteArray &amplifiers)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << generation << applyInputSignal << quint64(quintptr(input.excitation.get()));
    out << input.defaultLevels.analog.level << input.defaultLevels.analog.valid << input.defaultLevels.digital.level
        << input.defaultLevels.digital.valid;
    out << quint64(quintptr(matrixPreset)) << matrixRevision;
    const RoutingSnapshot &routing = input.routing;
    out << routing.coherentThresholdHz << routing.temperature << routing.humidity << routing.airAbsorption
        << routing.virtualMatrixId;
    out << routing.rows.size();
    for (const RoutingRowRecord &row : routing.rows)
        out << row.outDeviceId << row.outPortIndex << row.inDeviceId << row.inPortId << row.inPortIndex;
    QList<int> ids = routing.systems.keys();
    std::sort(ids.begin(), ids.end());
    out << ids.size();
    for (int id : qAsConst(ids)) {
        const LoudspeakerSystemRecord &system = routing.systems[id];
        out << id << system.category << system.flyingRoutedFromBottom << system.autoEqRow << system.inputClass;
        out << system.components.size();
        for (const BeamComponentRecord &component : system.components)
            out << component.elementCount << component.channelRoutes;
        out << system.feedingInputs.size();
        for (const QPair<int, int> &feeding : system.feedingInputs)
            out << feeding.first << feeding.second;
    }
    ids = routing.amplifiers.keys();
    std::sort(ids.begin(), ids.end());
    out << ids.size();
    for (int id : qAsConst(ids))
        out << id << routing.amplifiers[id].inputTypes << routing.amplifiers[id].userInput;
    out << input.speakers.size();
    for (const SpeakerBuildRecord &speaker : input.speakers) {
        out << speaker.systemId << speaker.beam << speaker.gainDb << speaker.components.size();
        for (const SpeakerComponentRecord &component : speaker.components)
            out << component.category << component.componentType << component.filterSetting
                << component.filterSettingCount << component.gainDb << component.inputRoutes;
    }
    // The amplifiers' models are made anew for every build: they stand in
    // the key by what they are made from; a beam system's kept model by its
    // identity.
    out << amplifiers;
    ids = input.dspMap.keys();
    std::sort(ids.begin(), ids.end());
    out << ids.size();
    for (int id : qAsConst(ids))
        out << id << (input.dspMap[id].preset ? quint64(0) : quint64(quintptr(input.dspMap[id].dsp.identity())));
    // A kept model still being designed by the number of its design.
    ids = input.pendingDsps.keys();
    std::sort(ids.begin(), ids.end());
    out << ids.size();
    for (int id : qAsConst(ids))
        out << id << input.pendingDsps[id].design;
    return key;
}

// The component radiators a speaker is built from, in component order; a
// record whose speaker is built empty (a component type without
// description, a filter setting out of range: warned here) has none.
struct BuildRadiators
{
    bool empty = false;
    QVector<QFuture<Pxa::CompositeRadiator>> futures;
};

BuildRadiators buildRadiatorsOf(const SpeakerBuildRecord &record, const ScenarioSpeakerLibrary *library,
                                ComponentRadiatorCache *cache)
{
    BuildRadiators radiators;
    for (const SpeakerComponentRecord &component : record.components) {
        if (component.category == 2) {
            qCWarning(lcAcoustics).noquote()
                << "Description for component type id" << component.componentType << "is not found!";
            return {true, {}};
        }
        if (component.category != 0)
            continue;
        if (component.filterSetting < 0 || component.filterSetting >= component.filterSettingCount) {
            qCWarning(lcAcoustics) << "Reference to non-existant filterSetting" << component.filterSetting
                                   << "encountered";
            return {true, {}};
        }
        if (cache)
            radiators.futures.append(cache->radiator(library, component.componentType, component.filterSetting));
        else
            radiators.futures.append(library ? library->buildRadiator(component.componentType,
                                                                      component.filterSetting)
                                             : QFuture<Pxa::CompositeRadiator>());
    }
    return radiators;
}

} // namespace

SpeakerBuildRecord speakerBuildRecord(LoudspeakerSystemObject *system, const ScenarioSpeakerLibrary *library)
{
    SpeakerBuildRecord record;
    if (!system)
        return record;
    record.systemId = system->id();
    record.name = system->name();
    const int category = library ? library->systemCategory(system->systemType()) : 0;
    record.beam = category == 3 || category == 4;
    record.position = buildPointOf(system->position());
    record.azimuthDegrees = system->dirPhi();
    record.gainDb = system->gain();
    const QVector<Pxa::Placement> placements = systemOutlines(system);
    const QVector<LoudspeakerComponentObject *> &components = system->components();
    for (int l = 0; l < components.size(); ++l) {
        LoudspeakerComponentObject *component = components[l];
        SpeakerComponentRecord entry;
        entry.category = component->category();
        entry.componentType = component->componentType();
        entry.filterSetting = component->filterSetting();
        entry.gainDb = component->gain();
        if (library && entry.category == 0) {
            entry.filterSettingCount = library->componentFilterSettings(entry.componentType).size();
            entry.inputRoutes = library->componentInputRoutes(entry.componentType);
        }
        if (l < placements.size())
            entry.placement = placements[l];
        record.components.append(entry);
    }
    return record;
}

Speaker assembleSpeaker(const SpeakerBuildRecord &record, const QVector<Pxa::CompositeRadiator> &componentRadiators)
{
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    int built = 0;
    for (const SpeakerComponentRecord &component : record.components) {
        if (component.category != 0)
            continue;
        if (built >= componentRadiators.size())
            break;
        const Pxa::CompositeRadiator &radiator = componentRadiators[built++];
        if (record.beam) {
            for (const std::unique_ptr<Pxa::Radiator> &member : radiator.radiators()) {
                Pxa::CompositeRadiatorPtr element = buildPlacedComposite(component);
                element->addRadiator(member->clone());
                radiators.push_back(element);
            }
        } else if (!component.inputRoutes.isEmpty()) {
            for (const QVector<int> &route : component.inputRoutes) {
                Pxa::CompositeRadiatorPtr input = buildPlacedComposite(component);
                for (int index : route) {
                    if (index >= 0 && std::size_t(index) < radiator.radiators().size())
                        input->addRadiator(radiator.radiators()[std::size_t(index)]->clone());
                }
                radiators.push_back(input);
            }
        } else {
            auto whole = std::make_shared<Pxa::CompositeRadiator>(radiator);
            whole->setPlacement(component.placement);
            whole->setGainDb(component.gainDb);
            radiators.push_back(whole);
        }
    }
    Speaker speaker(radiators);
    speaker.setPosition(record.position);
    speaker.setAzimuth(record.azimuthDegrees * 0.017453292519943295);
    speaker.setGainDb(record.gainDb);
    return speaker;
}

namespace {

// The speaker of a record from its settled radiator builds: a build that
// failed without an error (already reported by the library) leaves its
// component silent; an error travels on.
Speaker buildAssembledSpeaker(const SpeakerBuildRecord &record,
                              const QVector<QFuture<Pxa::CompositeRadiator>> &futures)
{
    QVector<Pxa::CompositeRadiator> radiators;
    for (const QFuture<Pxa::CompositeRadiator> &future : futures) {
        if (Pxa::FutureDetail::hasException(future))
            Pxa::FutureDetail::throwPossibleException(future);
        radiators.append(future.resultCount() > 0 ? future.resultAt(0) : Pxa::CompositeRadiator());
    }
    return assembleSpeaker(record, radiators);
}

} // namespace

QFuture<Speaker> buildSpeaker(QObject *context, const SpeakerBuildRecord &record,
                              const ScenarioSpeakerLibrary *library, ComponentRadiatorCache *cache)
{
    const BuildRadiators radiators = buildRadiatorsOf(record, library, cache);
    if (radiators.empty)
        return finishedBuildFuture(Speaker());
    const QVector<QFuture<Pxa::CompositeRadiator>> &futures = radiators.futures;
    const auto assemble = [record, futures]() { return buildAssembledSpeaker(record, futures); };
    // Built before: copying the members is all that is left to do.
    if (buildAllFinished(futures))
        return buildHere(assemble);
    return Pxa::chainFuture(context, buildAllSettled(context, futures), [assemble]() { return buildOnPool(assemble); });
}

QFuture<Speaker> buildSpeaker(QObject *context, const QPointer<LoudspeakerSystemObject> &system,
                              const ScenarioSpeakerLibrary *library)
{
    if (!system)
        return finishedBuildFuture(Speaker());
    return buildSpeaker(context, speakerBuildRecord(system.data(), library), library);
}

// The wiring, with the systems' parts kept in the cache where it has them.
static RoutingSnapshot buildRoutingSnapshot(ScenarioDbManager *database, ModelBuildCache *cache)
{
    RoutingSnapshot snapshot;
    if (!database)
        return snapshot;
    if (Scenario *row = database->scenario()) {
        const QVariant threshold = row->value(QStringLiteral("coherent_threshold"));
        if (buildValueSet(threshold))
            snapshot.coherentThresholdHz = threshold.toDouble();
        const QVariant temperature = row->value(QStringLiteral("temperature"));
        if (buildValueSet(temperature))
            snapshot.temperature = temperature.toDouble();
        const QVariant humidity = row->value(QStringLiteral("humidity"));
        if (buildValueSet(humidity))
            snapshot.humidity = humidity.toDouble();
        const QVariant airAbsorption = row->value(QStringLiteral("air_absorption"));
        if (buildValueSet(airAbsorption))
            snapshot.airAbsorption = airAbsorption.toBool();
    }
    DevicesModel *devices = database->devicesModel();
    if (!devices)
        return snapshot;
    const ScenarioSpeakerLibrary *library = database->speakerLibrary();
    for (DeviceObject *device : devices->deviceObjects())
        snapshot.deviceNames.insert(device->id(), device->name());
    for (LoudspeakerSystemObject *system : devices->loudspeakerSystems()) {
        const LoudspeakerSystemRecord *kept = cache ? cache->keptWiring(system) : nullptr;
        LoudspeakerSystemRecord record = kept ? *kept : buildWiringRecord(system, library);
        if (cache && !kept)
            cache->keepWiring(system, record);
        // Other rows move this row: read at every build.
        record.autoEqRow = system->autoEqRow();
        snapshot.systems.insert(system->id(), record);
    }
    for (AmplifierObject *amplifier : devices->amplifierObjects())
        snapshot.amplifiers.insert(amplifier->id(), buildAmplifierRecord(amplifier));
    for (Amplifier2Object *amplifier : devices->amplifier2Objects())
        snapshot.amplifiers.insert(amplifier->id(), buildAmplifierRecord(amplifier));
    if (AbstractPersistentObjectsModel *routing = database->routingModel()) {
        for (int r = 0; r < routing->rowCount(); ++r) {
            auto *row = qobject_cast<RoutingObject *>(routing->objectAt(r));
            if (!row)
                continue;
            RoutingRowRecord record;
            record.outDeviceId = row->value(QStringLiteral("out_device_id")).toInt();
            record.outPortIndex = row->outPortIndex();
            record.inDeviceId = row->value(QStringLiteral("in_device_id")).toInt();
            record.inPortId = row->inPortId();
            record.inPortIndex = row->inPortIndex();
            snapshot.rows.append(record);
        }
    }
    return snapshot;
}

RoutingSnapshot routingSnapshot(ScenarioDbManager *database)
{
    return buildRoutingSnapshot(database, nullptr);
}

AudioSystemBuildInput takeBuildInput(ScenarioDbManager *database, const QList<LoudspeakerSystemObject *> &systems,
                                     bool applyInputSignal,
                                     std::shared_ptr<const Pxa::ExcitationSpectrum> excitation,
                                     const AudioSystemRoutingBuilder::DefaultLevels &defaultLevels,
                                     ModelBuildCache *cache)
{
    AudioSystemBuildInput input;
    DevicesModel *devices = database ? database->devicesModel() : nullptr;
    QByteArray amplifierKey;
    if (cache) {
        if (devices)
            amplifierKey = buildAmplifierKey(*cache, devices->amplifierObjects(), devices->amplifier2Objects());
        cache->watchSystems(database, amplifierKey);
    }
    input.routing = buildRoutingSnapshot(database, cache);
    input.excitation = applyInputSignal ? std::move(excitation) : nullptr;
    input.defaultLevels = defaultLevels;
    const ScenarioSpeakerLibrary *library = database ? database->speakerLibrary() : nullptr;
    for (LoudspeakerSystemObject *system : systems) {
        if (!system || system->isEffectivelyMuted())
            continue;
        // A system listed twice is built once.
        bool listed = false;
        for (const SpeakerBuildRecord &record : qAsConst(input.speakers))
            listed = listed || record.systemId == system->id();
        if (listed)
            continue;
        // A beam preset that the definition's filters could not be written
        // into does not run the system's processing: the system is left out
        // (its warnings say why) rather than played wrongly; the others
        // still sound.
        if (auto *beam = qobject_cast<BeamLoudspeakerSystemObject *>(system)) {
            if (!beam->filterWriteFailure().isEmpty())
                continue;
        }
        if (const SpeakerBuildRecord *kept = cache ? cache->keptSpeaker(system) : nullptr) {
            input.speakers.append(*kept);
        } else {
            input.speakers.append(speakerBuildRecord(system, library));
            if (cache)
                cache->keepSpeaker(system, input.speakers.constLast());
        }
        input.guards.append(QPointer<QObject>(system));
    }
    if (!devices)
        return input;
    const QList<AmplifierObject *> amplifiers = devices->amplifierObjects();
    input.dspMap = buildAmplifierDsps(amplifiers, applyInputSignal);
    // The sources of an amplifier's inputs as its model has them.
    for (auto it = input.dspMap.cbegin(); it != input.dspMap.cend(); ++it) {
        const auto amplifier = input.routing.amplifiers.find(it.key());
        if (amplifier != input.routing.amplifiers.end() && it->preset)
            amplifier->inputTypes = buildInputTypesOf(it->preset.get());
    }
    for (AmplifierObject *amplifier : amplifiers)
        input.guards.append(QPointer<QObject>(amplifier));
    const QList<Amplifier2Object *> amplifiers2 = devices->amplifier2Objects();
    if (!amplifiers2.isEmpty()) {
        const auto *definitions = dynamic_cast<const SpeakerLibraryModel *>(library);
        if (definitions && definitions->library()) {
            const DeviceDspMap second = buildAmplifier2Dsps(amplifiers2, *definitions->library(), applyInputSignal);
            for (auto it = second.cbegin(); it != second.cend(); ++it)
                input.dspMap.insert(it.key(), it.value());
        } else {
            qCWarning(lcAcoustics) << "No speaker definitions for the second-generation amplifiers";
        }
        for (Amplifier2Object *amplifier : amplifiers2)
            input.guards.append(QPointer<QObject>(amplifier));
    }
    Pxa::DPreset *matrixPreset = nullptr;
    if (applyInputSignal) {
        if (VirtualMatrixObject *matrix = devices->virtualMatrix()) {
            // Made anew for every build: the wiring sets its sources' gains.
            input.source = std::make_shared<SourceDsp>(buildSourceDsp(*matrix));
            input.routing.virtualMatrixId = matrix->id();
            input.guards.append(QPointer<QObject>(matrix));
            matrixPreset = matrix->activePreset();
        }
    }
    // A beam-steering system is its own DSP: one input feeding every driver
    // channel of its beam preset.
    for (LoudspeakerSystemObject *system : devices->loudspeakerSystems()) {
        auto *beam = qobject_cast<BeamLoudspeakerSystemObject *>(system);
        if (!beam || !beam->beamPreset() || !beam->filterWriteFailure().isEmpty())
            continue;
        if (cache) {
            input.dspMap.remove(beam->id());
            input.pendingDsps.insert(beam->id(), cache->beamSystemDsp(*beam, applyInputSignal));
        } else {
            const QVector<double> offsets = beam->channelDelayOffsets(
                beam->beamPreset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")));
            const auto offset = [&offsets](int channel) { return offsets.value(channel); };
            input.dspMap.insert(beam->id(),
                                DeviceDsp{buildBeamSystemDsp(*beam->beamPreset(), offset, applyInputSignal), nullptr});
        }
        input.guards.append(QPointer<QObject>(beam));
    }
    if (cache) {
        input.levelStore = cache->levels();
        input.levelKey = buildLevelKey(input, cache->generation(), applyInputSignal, matrixPreset,
                                       cache->presetRevision(matrixPreset), amplifierKey);
    }
    return input;
}

QFuture<ExtendedSystem> buildAudioSystem(QObject *context, AudioSystemBuildInput input,
                                         const ScenarioSpeakerLibrary *library, ComponentRadiatorCache *cache)
{
    // Every speaker's radiator builds; the build waits once for each one
    // still running, however many components use it (a watcher per
    // component and per speaker cost the GUI thread milliseconds at show
    // scale), and assembles the speakers and wires them in one task on the
    // pool.
    QVector<BuildRadiators> radiators;
    radiators.reserve(input.speakers.size());
    QVector<QFuture<Pxa::CompositeRadiator>> radiatorFutures;
    for (const SpeakerBuildRecord &record : qAsConst(input.speakers)) {
        radiators.append(buildRadiatorsOf(record, library, cache));
        for (const QFuture<Pxa::CompositeRadiator> &future : qAsConst(radiators.last().futures)) {
            if (!future.isFinished() && !radiatorFutures.contains(future))
                radiatorFutures.append(future);
        }
    }
    QVector<QFuture<Pxa::AudioSystem::DSP>> dspFutures;
    for (const PendingDsp &pending : qAsConst(input.pendingDsps)) {
        if (!pending.model.isFinished())
            dspFutures.append(pending.model);
    }
    const bool nothingToWaitFor = input.speakers.isEmpty() && input.pendingDsps.isEmpty();
    const auto shared = std::make_shared<const AudioSystemBuildInput>(std::move(input));
    const auto assemble = [shared, radiators]() {
        // In the order of the records: the first error travels on.
        QHash<int, Speaker> speakers;
        for (int i = 0; i < radiators.size(); ++i) {
            const SpeakerBuildRecord &record = shared->speakers[i];
            speakers.insert(record.systemId,
                            radiators[i].empty ? Speaker() : buildAssembledSpeaker(record, radiators[i].futures));
        }
        DeviceDspMap dsps = shared->dspMap;
        for (auto it = shared->pendingDsps.cbegin(); it != shared->pendingDsps.cend(); ++it) {
            if (Pxa::FutureDetail::hasException(it->model))
                Pxa::FutureDetail::throwPossibleException(it->model);
            if (it->model.resultCount() > 0)
                dsps.insert(it.key(), DeviceDsp{it->model.resultAt(0), nullptr});
        }
        AudioSystemRoutingBuilder builder(shared->routing, speakers, dsps, shared->source);
        // The levels of an earlier build of equal levels (a move of a system
        // changes none of what they depend on), else computed and kept.
        const std::optional<AudioSystemRoutingBuilder::ComputedLevels> kept =
            shared->levelStore ? shared->levelStore->find(shared->levelKey) : std::nullopt;
        ExtendedSystem built = builder.build(shared->excitation, shared->defaultLevels, kept ? &*kept : nullptr);
        built.levelKey = shared->levelKey;
        if (shared->levelStore && builder.computedLevels())
            shared->levelStore->store(shared->levelKey, builder.levels(), shared->excitation);
        return built;
    };
    const auto guarded = [shared](const ExtendedSystem &system) {
        for (const QPointer<QObject> &guard : shared->guards) {
            if (!guard)
                return finishedBuildFuture(ExtendedSystem());
        }
        return finishedBuildFuture(system);
    };
    // Nothing to wait for: the model is wired here and now.
    if (nothingToWaitFor)
        return buildHere(assemble);
    // Radiators and models built before: the speakers are assembled and
    // wired on the pool straight away.
    const QFuture<ExtendedSystem> wired =
        radiatorFutures.isEmpty() && dspFutures.isEmpty()
            ? buildOnPool(assemble)
            : Pxa::chainFuture(context,
                               buildAllSettled(context, QVector<QFuture<void>>{buildAllSettled(context, radiatorFutures),
                                                                               buildAllSettled(context, dspFutures)}),
                               [assemble]() { return buildOnPool(assemble); });
    return Pxa::chainFuture(context, wired, guarded);
}

QFuture<ExtendedSystem> buildAudioSystem(QObject *context, ScenarioDbManager *database,
                                         const QList<LoudspeakerSystemObject *> &systems, bool applyInputSignal,
                                         std::shared_ptr<const Pxa::ExcitationSpectrum> excitation,
                                         const AudioSystemRoutingBuilder::DefaultLevels &defaultLevels,
                                         ComponentRadiatorCache *cache, ModelBuildCache *buildCache)
{
    return buildAudioSystem(context,
                            takeBuildInput(database, systems, applyInputSignal, std::move(excitation), defaultLevels,
                                           buildCache),
                            database ? database->speakerLibrary() : nullptr, cache);
}

QFuture<std::shared_ptr<BeamsteeringArray>> beamArrayFuture(QObject *context, LoudspeakerSystemObject *beamSystem,
                                                            QObject *scenarioRow, bool applyInputSignal)
{
    // The air of the scenario row matters to the transfer to points, which
    // the array's users compute themselves.
    Q_UNUSED(scenarioRow)
    using ArrayPtr = std::shared_ptr<BeamsteeringArray>;
    auto *system = qobject_cast<BeamLoudspeakerSystemObject *>(beamSystem);
    if (!system || !system->beamPreset())
        return finishedBuildFuture(ArrayPtr());
    std::vector<BeamsteeringArray::Channel> channels;
    std::vector<ChannelFilterStackPtr> unsteered;
    Pxa::FilterPtr inputFilter;
    try {
        // The channels run what the beam preset holds; the definition says
        // which of them are subs or silent stand-ins (and that the system
        // has a DSP description at all).
        const std::vector<BeamLoudspeakerSystemObject::ChannelStack> definition = system->channelFilterStacks();
        // "Reset Beam" goes back to the definition's filters, whatever
        // design the preset holds.
        for (const BeamLoudspeakerSystemObject::ChannelStack &entry : definition)
            unsteered.push_back(entry.stack);
        const QVector<double> offsets = system->channelDelayOffsets(
            system->beamPreset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")));
        const Pxa::AudioSystem::DSP dsp = buildBeamSystemDsp(
            *system->beamPreset(), [&offsets](int channel) { return offsets.value(channel); }, applyInputSignal);
        const Pxa::AudioSystem::DSP::Internal &model = dsp.internal();
        if (!model.inputFilters.empty())
            inputFilter = model.inputFilters.front();
        for (size_t k = 0; k < model.outputFilters.size(); ++k) {
            BeamsteeringArray::Channel channel;
            channel.stack = std::dynamic_pointer_cast<ChannelFilterStack>(model.outputFilters[k]);
            if (k < definition.size()) {
                channel.isSub = definition[k].isSub;
                channel.isPlaceholder = definition[k].isPlaceholder;
            }
            channels.push_back(channel);
        }
    } catch (...) {
        Pxa::DeferredFuture<ArrayPtr> failed;
        failed.failWithCurrentException();
        return failed.future();
    }
    const ScenarioSpeakerLibrary *library = system->speakerLibrary();
    const QFuture<Speaker> speaker = buildSpeaker(context, speakerBuildRecord(system, library), library);
    const QPointer<BeamLoudspeakerSystemObject> guard(system);
    return Pxa::chainFuture(context, speaker, [guard, channels, unsteered, inputFilter](const Speaker &built) {
        // A system destroyed while its speaker was built gives an empty array.
        if (!guard)
            return finishedBuildFuture(
                std::make_shared<BeamsteeringArray>(Speaker(), std::vector<BeamsteeringArray::Channel>()));
        auto array = std::make_shared<BeamsteeringArray>(built, channels);
        array->setUnsteeredStacks(unsteered);
        array->setInputFilter(inputFilter);
        return finishedBuildFuture(array);
    });
}

} // namespace Pxl
