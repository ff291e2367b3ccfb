/*
 * Carries the costly parts of one acoustic model build over to the next and drops each part once a
 * change makes it stale. A beam preset's change signals give it a new revision; beamSystemDsp()
 * compares that with the kept entry and either shares its future or has the preset copied, now or
 * in a later turn, for a design on the thread pool. Systems' records are kept only while a
 * database is watched, so watchSystems() has to come before a build reads or keeps them. The
 * hashes have no lock and belong to one thread; the levels store and the design queue guard their
 * state with a mutex, as pool threads use them too.
 */
#include "pxl/soundfield/modelbuildcache.h"

#include <QMutexLocker>
#include <QString>
#include <QThreadPool>

#include <utility>
#include <vector>

#include "pxa/future/deferredfuture.h"
#include "pxa/future/futureobserver.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioroutingmodel.h"

namespace Pxl {

std::optional<AudioSystemRoutingBuilder::ComputedLevels> BuildLevelsStore::find(const QByteArray &key) const
{
    QMutexLocker lock(&m_mutex);
    // There is one entry, so levels stored under a second key replace the first. An empty key
    // finds nothing, even though m_key is empty too before the first store and after clear().
    if (key.isEmpty() || key != m_key)
        return std::nullopt;
    return m_levels;
}

void BuildLevelsStore::store(const QByteArray &key, const AudioSystemRoutingBuilder::ComputedLevels &levels,
                             std::shared_ptr<const void> named)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the key is tested: a build without a key has computed levels as well, but it
    // leaves the earlier entry in place.
    ++m_computations;
    if (key.isEmpty())
        return;
    m_key = key;
    m_levels = levels;
    m_named = std::move(named);
}

void BuildLevelsStore::clear()
{
    QMutexLocker lock(&m_mutex);
    m_key.clear();
    m_levels = AudioSystemRoutingBuilder::ComputedLevels();
    m_named.reset();
}

int BuildLevelsStore::computations() const
{
    QMutexLocker lock(&m_mutex);
    return m_computations;
}

// Queues a design and makes sure one launching task is under way. With 50 designs added in a row,
// the first add starts the task and the others just append for as long as it runs; the task holds
// the queue by shared pointer, so it may outlive the cache.
void ModelBuildCache::DesignQueue::add(std::function<void()> design)
{
    {
        QMutexLocker lock(&m_mutex);
        m_designs.push_back(std::move(design));
        if (m_launching)
            return;
        m_launching = true;
    }
    // One task hands the designs asked meanwhile to the pool, each as its
    // own task: starting the tasks of a build's 50 designs cost the GUI
    // thread milliseconds.
    QThreadPool::globalInstance()->start([queue = shared_from_this()]() {
        for (;;) {
            std::vector<std::function<void()>> designs;
            {
                QMutexLocker lock(&queue->m_mutex);
                designs.swap(queue->m_designs);
                // The test for empty and the reset of the flag share one lock. An add() therefore
                // comes either before the swap, and its design is taken here, or after the reset,
                // and starts a new task; no design is left lying.
                if (designs.empty()) {
                    queue->m_launching = false;
                    return;
                }
            }
            // Runs without the lock, so that an add() meanwhile need not wait for the pool to take
            // a whole batch.
            for (std::function<void()> &design : designs)
                QThreadPool::globalInstance()->start(std::move(design));
        }
    });
}

ModelBuildCache::ModelBuildCache(QObject *parent) : QObject(parent) {}

ModelBuildCache::~ModelBuildCache()
{
    // Nothing will copy these presets any more, so their futures must end here or a build waiting
    // for them would hang. Designs already queued own all they read and run on.
    for (WaitingCopy &waiting : m_waitingCopies)
        waiting.designed.cancel();
}

void ModelBuildCache::copyAndDesign(const Pxa::DPreset &preset, const QVector<double> &offsets,
                                    bool applyInputSignal, Pxa::DeferredFuture<Pxa::AudioSystem::DSP> designed)
{
    std::shared_ptr<Pxa::DPreset> copy(preset.clone());
    // The copy is given up by this thread before a pool thread reads it. It has to happen here, as
    // a QObject can be pushed away only from the thread it lives in; the last holder of the
    // pointer deletes it, whichever thread that is.
    copy->moveToThread(nullptr);
    m_designQueue->add([designed, copy, offsets, applyInputSignal]() mutable {
        try {
            // A channel beyond the offsets gets 0.
            const auto offset = [&offsets](int channel) { return offsets.value(channel); };
            designed.complete(buildBeamSystemDsp(*copy, offset, applyInputSignal));
        } catch (...) {
            designed.failWithCurrentException();
        }
    });
}

void ModelBuildCache::copyWaiting()
{
    while (!m_waitingCopies.empty() && m_copyTurns.withinBudget()) {
        WaitingCopy waiting = std::move(m_waitingCopies.front());
        m_waitingCopies.pop_front();
        // A preset gone meanwhile went with its system: nothing to design.
        if (!waiting.preset) {
            waiting.designed.cancel();
            continue;
        }
        // The model is of the preset as it is now: kept for its revision now
        // (a change since the ask asked for a build that then shares it).
        const auto kept = m_beamDsps.find(waiting.systemId);
        // The entry may be of a later ask by now. Say design 5 was asked at revision 3 and the
        // preset is at 4 when copied: if the entry still holds design 5, it becomes revision 4 and
        // the next build shares it. If a build asked in between, the entry holds design 6 and
        // keeps its own revision, while design 5 is still made for the build that waits for it.
        if (kept != m_beamDsps.end() && kept->dsp.design == waiting.design)
            kept->revision = presetRevision(waiting.preset);
        copyAndDesign(*waiting.preset, waiting.offsets, waiting.applyInputSignal, waiting.designed);
    }
}

void ModelBuildCache::watch(Pxa::DPreset *preset)
{
    // All presets draw from one counter that starts at 1, so a new preset at the address of a
    // deleted one cannot get a number used before, and 0 is left to mean no preset.
    m_revisions.insert(preset, ++m_nextRevision);
    const auto changed = [this, preset]() { m_revisions[preset] = ++m_nextRevision; };
    connect(preset, &Pxa::DPreset::presetAboutToChange, this, changed);
    connect(preset, &Pxa::DPreset::presetChanged, this, changed);
    connect(preset, &Pxa::DPreset::structureChanged, this, changed);
    connect(preset, &Pxa::DPreset::valueChanged, this, changed);
    // The pointer serves only as a key here, as the preset is already being destroyed. Its entries
    // must go, because they compare presets by address.
    connect(preset, &QObject::destroyed, this, [this, preset]() {
        m_revisions.remove(preset);
        for (auto it = m_beamDsps.begin(); it != m_beamDsps.end();) {
            if (it->preset == preset)
                it = m_beamDsps.erase(it);
            else
                ++it;
        }
    });
}

quint64 ModelBuildCache::presetRevision(Pxa::DPreset *preset)
{
    if (!preset)
        return 0;
    if (!m_revisions.contains(preset))
        watch(preset);
    return m_revisions.value(preset);
}

PendingDsp ModelBuildCache::beamSystemDsp(BeamLoudspeakerSystemObject &system, bool applyInputSignal)
{
    Pxa::DPreset *preset = system.beamPreset();
    if (!preset)
        return {};
    const quint64 revision = presetRevision(preset);
    const int outputs = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    // The offsets follow the system's type and components, kept with its
    // other records (for as many channels as its preset has outputs).
    SystemRecords *records = m_watched ? keptRecordsOf(&system) : nullptr;
    QVector<double> offsets;
    // The number of outputs can change with the preset while the system's record stays, so kept
    // offsets of another size are read again.
    if (records && records->beamOffsets && records->beamOffsets->size() == outputs) {
        offsets = *records->beamOffsets;
    } else {
        offsets = system.channelDelayOffsets(outputs);
        if (m_watched)
            recordsOf(&system).beamOffsets = offsets;
    }
    const auto kept = m_beamDsps.constFind(system.id());
    // A design that failed is made again (as the build that asks again
    // expects), one that runs or succeeded is shared.
    if (kept != m_beamDsps.cend() && kept->preset == preset && kept->revision == revision
        && kept->applyInputSignal == applyInputSignal && kept->offsets == offsets
        && !Pxa::FutureDetail::hasException(kept->dsp.model))
        return kept->dsp;
    // The design reads only its own copy of the preset: the scenario's may
    // change meanwhile. A copy beyond this turn's budget waits for a later
    // turn.
    Pxa::DeferredFuture<Pxa::AudioSystem::DSP> designed;
    const quint64 design = ++m_designs;
    // While others wait, a new ask joins the end of the queue even if budget is left, which keeps
    // the copies in the order asked.
    if (m_waitingCopies.empty() && m_copyTurns.withinBudget())
        copyAndDesign(*preset, offsets, applyInputSignal, designed);
    else
        m_waitingCopies.push_back({preset, system.id(), design, offsets, applyInputSignal, designed});
    BeamDsp entry;
    entry.preset = preset;
    entry.revision = revision;
    entry.applyInputSignal = applyInputSignal;
    entry.offsets = std::move(offsets);
    entry.dsp = {designed.future(), design};
    ++m_dspBuilds;
    // Taken before the entry is moved into the hash, where it replaces the system's earlier one;
    // builds holding the earlier future keep it.
    const PendingDsp dsp = entry.dsp;
    m_beamDsps.insert(system.id(), std::move(entry));
    return dsp;
}

// Revisions and their connections stay, since the presets themselves did not change. Copies still
// waiting are made for the builds that asked, but find no entry to update.
void ModelBuildCache::clear()
{
    m_beamDsps.clear();
    m_levels->clear();
    forgetSystems();
    // A build still running may store its levels after this clear. Its key has the old generation,
    // so later builds do not match it.
    ++m_generation;
}

void ModelBuildCache::forgetSystems()
{
    m_systems.clear();
}

void ModelBuildCache::onDeviceChanged(int row)
{
    // sender() gives the model only when a signal made the call. Without it, or when the row is no
    // loudspeaker system, it is unknown which records are touched and all of them go.
    const auto *devices = qobject_cast<DevicesModel *>(sender());
    auto *system = devices ? qobject_cast<LoudspeakerSystemObject *>(devices->deviceObjectAt(row)) : nullptr;
    if (system)
        m_systems.remove(system->id());
    else
        forgetSystems();
}

void ModelBuildCache::watchSystems(ScenarioDbManager *database, const QByteArray &amplifiers)
{
    // Tested before the early return below, as the amplifiers can differ while the database is the
    // same.
    if (amplifiers != m_amplifiers) {
        forgetSystems();
        m_amplifiers = amplifiers;
    }
    if (database == m_watched && database)
        return;
    for (const QMetaObject::Connection &watch : qAsConst(m_watches))
        disconnect(watch);
    m_watches.clear();
    forgetSystems();
    m_watched = database;
    if (!database)
        return;
    const auto forget = [this]() { forgetSystems(); };
    if (DevicesModel *devices = database->devicesModel()) {
        m_watches << connect(devices, &AbstractPersistentObjectsModel::objectChanged, this,
                             &ModelBuildCache::onDeviceChanged);
        m_watches << connect(devices, &QAbstractItemModel::rowsInserted, this, forget);
        m_watches << connect(devices, &QAbstractItemModel::rowsRemoved, this, forget);
        m_watches << connect(devices, &QAbstractItemModel::rowsMoved, this, forget);
        m_watches << connect(devices, &QAbstractItemModel::modelReset, this, forget);
        m_watches << connect(devices, &QAbstractItemModel::layoutChanged, this, forget);
    }
    if (ScenarioRoutingModel *routing = database->routingModel()) {
        m_watches << connect(routing, &AbstractPersistentObjectsModel::objectChanged, this, forget);
        m_watches << connect(routing, &QAbstractItemModel::rowsInserted, this, forget);
        m_watches << connect(routing, &QAbstractItemModel::rowsRemoved, this, forget);
        m_watches << connect(routing, &QAbstractItemModel::rowsMoved, this, forget);
        m_watches << connect(routing, &QAbstractItemModel::modelReset, this, forget);
        m_watches << connect(routing, &QAbstractItemModel::layoutChanged, this, forget);
    }
    m_watches << connect(database, &QObject::destroyed, this, forget);
}

ModelBuildCache::SystemRecords *ModelBuildCache::keptRecordsOf(LoudspeakerSystemObject *system)
{
    if (!system || !m_watched)
        return nullptr;
    // The id alone is not enough: the object must be the same one. A destroyed object has turned
    // the QPointer null, so a new object at its address does not match either. The result points
    // into m_systems and must not be held past a change of that hash.
    const auto kept = m_systems.find(system->id());
    return kept != m_systems.end() && kept->object == system ? &*kept : nullptr;
}

const ModelBuildCache::SystemRecords *ModelBuildCache::keptRecords(LoudspeakerSystemObject *system) const
{
    if (!system || !m_watched)
        return nullptr;
    const auto kept = m_systems.constFind(system->id());
    // Another object of the same id (a scenario opened again) is read anew.
    return kept != m_systems.cend() && kept->object == system ? &*kept : nullptr;
}

ModelBuildCache::SystemRecords &ModelBuildCache::recordsOf(LoudspeakerSystemObject *system)
{
    SystemRecords &records = m_systems[system->id()];
    // A new entry has a null object and so passes through here as well. For a replaced object all
    // three records are reset together, so none of the old object's is mixed with the new one's.
    // Callers check for null first.
    if (records.object != system)
        records = SystemRecords{system, std::nullopt, std::nullopt, std::nullopt};
    return records;
}

const SpeakerBuildRecord *ModelBuildCache::keptSpeaker(LoudspeakerSystemObject *system) const
{
    const SystemRecords *kept = keptRecords(system);
    return kept && kept->speaker ? &*kept->speaker : nullptr;
}

const LoudspeakerSystemRecord *ModelBuildCache::keptWiring(LoudspeakerSystemObject *system) const
{
    const SystemRecords *kept = keptRecords(system);
    return kept && kept->wiring ? &*kept->wiring : nullptr;
}

void ModelBuildCache::keepSpeaker(LoudspeakerSystemObject *system, const SpeakerBuildRecord &record)
{
    // Without a watched database no signal would ever drop the record, so it is not kept.
    if (system && m_watched)
        recordsOf(system).speaker = record;
}

void ModelBuildCache::keepWiring(LoudspeakerSystemObject *system, const LoudspeakerSystemRecord &record)
{
    if (!system || !m_watched)
        return;
    recordsOf(system).wiring = record;
    ++m_systemReads;
}

} // namespace Pxl
