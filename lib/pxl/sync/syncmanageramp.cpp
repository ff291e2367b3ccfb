/*
 * Keeps an application preset model and an amplifier in step and reports the state per category. A
 * resync reads the running preset, then its base preset, merges both into m_livePreset and only
 * then lets the live syncer send edits. Resyncs, saves and whole uploads run between
 * beginPresetSync and endPresetSync, which switch the live syncer off and, on success, on again.
 * Device data requests have one slot per kind, and checkDeviceDataDone reports InSync once no slot
 * and no gain delay is pending. Requests started here are also listed in m_running, so that
 * deviceDestroyed can cancel them.
 */
#include "pxl/sync/syncmanageramp.h"

#include <QTimer>
#include <QtEndian>
#include <exception>
#include <optional>

#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/devicedata.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/devicedataelements.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/sync/submituserpresetrequest.h"
#include "pxl/userpresets/pup.h"

namespace Pxl {

namespace {

// updateFromLivePreset tells these two type ids apart: a running user preset is copied as it is, a
// running device preset is first turned into a user preset, and any other id fails the resync.
constexpr int DevicePresetType = 6500;
constexpr int UserPresetType = 6501;
// Presets are read whole, from every component.
constexpr quint8 syncManagerAmpAllComponents = 254;
// Device data is written to every component.
constexpr quint8 EveryComponent = 255;

// The running preset is read from this index. It also stands for an unknown base index, which
// updateFromLivePreset does not record as a base.
const Pxa::PresetInfoList::Index liveSlot(255, false, 0);
const Pxa::PresetInfoList::Index syncManagerAmpUserPresetHint(1, false, 0);

const Pxa::TIAddr &nameAddress()
{
    static const Pxa::TIAddr address{"device", "name"};
    return address;
}

const Pxa::TIAddr &baseNameAddress()
{
    static const Pxa::TIAddr address{"device", "base", "name"};
    return address;
}

// Off, like a value the switch does not know, ends as OutOfSync. Without a default label,
// compilers can warn when the enum gains a state.
AbstractSyncManager::LinkState linkStateOf(LiveSyncer::State state)
{
    switch (state) {
    case LiveSyncer::Synced:
        return AbstractSyncManager::InSync;
    case LiveSyncer::Sending:
        return AbstractSyncManager::Syncing;
    case LiveSyncer::Off:
        break;
    }
    return AbstractSyncManager::OutOfSync;
}

QString indexText(const std::optional<Pxa::PresetInfoList::Index> &index)
{
    if (!index)
        return QStringLiteral("none");
    return QStringLiteral("(%1, %2, %3)").arg(index->index).arg(index->up ? 1 : 0).arg(index->bank);
}

// Builds a four-byte element: the record id, the element's own length, the input and a zero byte.
// For input 3, the bytes after the record id are 4, 3, 0.
QByteArray userInputElement(quint8 input)
{
    QByteArray element(4, '\0');
    element[0] = char(InputSourceRecord);
    element[1] = char(4);
    element[2] = char(input);
    return element;
}

} // namespace

// One running preset resync: what it started from, its requests and its
// callbacks, of which exactly one is called.
struct SyncManagerAmp::ResyncRun
{
    // Called without a test for emptiness, so a caller with nothing to do passes an empty lambda,
    // as onActivePresetChanged does.
    std::function<void()> onSuccess;
    std::function<void()> onFailure;
    // The base index at the start of the run; onRunningPresetRead compares it with the current one
    // to notice a change.
    std::optional<Index> baseIdx;
    // Used for logging only: a changed dirty flag alone does not fail the run.
    bool dirty = false;
    // Stays -1 until a progress placeholder exists, so that the error path in resync knows whether
    // it still has to add one.
    int placeholder = -1;
    // The run does not own its requests or the running preset; these pointers turn null when the
    // objects are deleted.
    QPointer<Pxa::RetrievePresetRequest> runningRead;
    QPointer<Pxa::RetrievePresetRequest> baseRead;
    QPointer<Pxa::DPreset> runningPreset;
    // Set by the first success or failure; signals that arrive later are ignored.
    bool ended = false;
};

// The timer and the preset context are created in the initialiser list because readDeviceSettings
// uses both at once. That first call fills the cached gain and input from the device.
SyncManagerAmp::SyncManagerAmp(Pxa::DPreset *livePreset, Pxa::Device *device, QObject *parent)
    : SyncManagerBase(device, parent)
    , m_syncer(device ? device->presetListSyncer : nullptr)
    , m_livePreset(livePreset)
    , m_userPresetContext(new UserPresetContext)
    , m_liveSyncer(new LiveSyncer(livePreset, device, this))
    , m_masterGainTimer(new QTimer(this))
{
    readDeviceSettings();
    setCategorySyncState(PresetList, InSync);
    m_userPresetContext->setDeviceInfo(Pxa::deviceIdentityOf(device));
    if (livePreset)
        livePreset->setContext(m_userPresetContext);

    m_masterGainTimer->setSingleShot(true);
    m_masterGainTimer->setInterval(Pxa::LinkTiming::current().masterGainDelayMs);
    connect(m_masterGainTimer, &QTimer::timeout, this, &SyncManagerAmp::writeMasterGain);
    connect(m_liveSyncer, &LiveSyncer::syncStateChanged, this,
            [this](LiveSyncer::State state) { onLiveSyncStateChanged(state); });
    if (device)
        connect(device, &Pxa::Device::deviceDataChanged, this, &SyncManagerAmp::readDeviceSettings);
    if (m_syncer) {
        connect(m_syncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                [this]() { setCategorySyncState(PresetList, InSync); });
        connect(m_syncer, &Pxa::PresetListSyncer::presetListRetrievalFailed, this,
                [this]() { setCategorySyncState(PresetList, OutOfSync); });
        connect(m_syncer, &Pxa::PresetListSyncer::activePresetChanged, this, &SyncManagerAmp::onActivePresetChanged);
    }
}

SyncManagerAmp::~SyncManagerAmp() = default;

Pxa::DPreset *SyncManagerAmp::livePreset() const
{
    return m_livePreset.data();
}

QString SyncManagerAmp::deviceText() const
{
    Pxa::Device *dev = device();
    return dev ? dev->toString() : QStringLiteral("(gone)");
}

const Pxa::PresetDescription *SyncManagerAmp::presetDescription() const
{
    return m_livePreset ? m_livePreset->description() : nullptr;
}

QVector<int> SyncManagerAmp::syncCategories() const
{
    return {Connection, PresetList, DeviceData, Preset, Monitoring};
}

// The base name is used only while Preset is in step, since the model may otherwise still describe
// an earlier preset. A base named "Lead" gives "My Lead"; without a usable name the result is
// built from "Preset".
QString SyncManagerAmp::newUserPresetName() const
{
    QString base = tr("Preset");
    if (categorySyncState(Preset) == InSync && m_livePreset && m_livePreset->exists(baseNameAddress()))
        base = m_livePreset->value(baseNameAddress()).toString();
    return sanitizedName(tr("My %1").arg(base));
}

bool SyncManagerAmp::isMasterGainWritePending() const
{
    return m_masterGainTimer->isActive();
}

// Drops entries whose request has been deleted, walking backwards so that a removal does not shift
// the entries still to be checked. Finished requests that still exist stay listed, so users of the
// list have to test isFinished.
void SyncManagerAmp::keep(Pxa::AbstractRequest *request)
{
    for (int i = m_running.size() - 1; i >= 0; --i) {
        if (!m_running.at(i))
            m_running.remove(i);
    }
    if (request)
        m_running.append(request);
}

void SyncManagerAmp::replaceRequest(QPointer<Pxa::AbstractRequest> &slot, Pxa::AbstractRequest *next)
{
    if (slot) {
        Pxa::AbstractRequest *old = slot.data();
        // Disconnecting comes first: a failure signal raised by cancel would otherwise run the old
        // handlers and mark the category OutOfSync although a new request is taking over.
        old->disconnect(this);
        old->cancel();
    }
    slot = next;
    keep(next);
}

// --- the preset transfer bracket ---

void SyncManagerAmp::beginPresetSync()
{
    // A second call inside a running transfer does nothing, so presetSyncStarted is emitted once.
    // The flag is not a counter: a single endPresetSync closes the transfer however often it was
    // begun.
    if (m_presetSyncActive)
        return;
    // Set before the live syncer goes Off, so that onLiveSyncStateChanged translates that change
    // into Syncing and not into OutOfSync.
    m_presetSyncActive = true;
    m_liveSyncer->setState(LiveSyncer::Off);
    setCategorySyncState(Preset, Syncing);
    emit presetSyncStarted();
}

void SyncManagerAmp::endPresetSync(bool success)
{
    // Cleared first, so that the state change below is shown as the live syncer reports it.
    m_presetSyncActive = false;
    if (success)
        m_liveSyncer->setState(LiveSyncer::Synced);
    // After a failure the live syncer is left as it is, so no signal would take the category out
    // of Syncing; it is set here by hand.
    followLiveSyncer();
}

void SyncManagerAmp::followLiveSyncer()
{
    setCategorySyncState(Preset, linkStateOf(m_liveSyncer->state()));
}

void SyncManagerAmp::onLiveSyncStateChanged(LiveSyncer::State state)
{
    // During a transfer, Off means that live sending is paused, not that the preset is out of
    // step.
    setCategorySyncState(Preset, m_presetSyncActive ? Syncing : linkStateOf(state));
}

// --- the preset resync ---

void SyncManagerAmp::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    // The handlers connected below share the run and keep it alive. It refers to its requests only
    // through QPointers, so no ownership cycle arises.
    auto run = std::make_shared<ResyncRun>();
    run->onSuccess = std::move(onSuccess);
    run->onFailure = std::move(onFailure);
    beginPresetSync();
    if (!m_syncer || !device()) {
        qCWarning(lcSync) << "No device to synchronise the preset with";
        run->placeholder = addProgressPlaceholder(1.0);
        failResync(run);
        return;
    }
    try {
        // The base index is noted right after this read has started, so that a change during the
        // read shows up in onRunningPresetRead.
        run->runningRead = m_syncer->retrievePreset(liveSlot, syncManagerAmpAllComponents);
        keep(run->runningRead);
        run->baseIdx = m_syncer->activeBaseIdx();
        run->dirty = m_syncer->activeDirty();
        // Holds the progress share of the base preset read, which can start only when the running
        // preset has arrived. Both reads have the same weight.
        run->placeholder = addProgressPlaceholder(1.0);
        // Without a base index the model cannot be rebuilt. The read above goes on, but no handler
        // is connected yet, so its result is ignored.
        if (!run->baseIdx) {
            qCCritical(lcSync) << "Broken state: No active base preset set";
            failResync(run);
            return;
        }
        // A base has to come from the device's own presets, because a user preset would itself
        // rest on another base.
        if (run->baseIdx->up) {
            qCWarning(lcSync) << "Broken state: active base preset points to a user preset";
            failResync(run);
            return;
        }
        connect(run->runningRead, &Pxa::AbstractRequest::finished, this, [this, run]() { onRunningPresetRead(run); });
        connect(run->runningRead, &Pxa::AbstractRequest::failed, this, [this, run]() { failResync(run); });
        trackRequestProgress(run->runningRead, 1.0);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Starting the preset synchronisation failed:" << e.what();
        // If the exception came before the placeholder was added, one is added now, because
        // failResync completes it.
        if (run->placeholder < 0)
            run->placeholder = addProgressPlaceholder(1.0);
        failResync(run);
    }
}

void SyncManagerAmp::onRunningPresetRead(const std::shared_ptr<ResyncRun> &run)
{
    if (run->ended)
        return;
    try {
        if (!m_syncer)
            throw Pxa::Exception(QStringLiteral("the device is gone"));
        const std::optional<Index> baseNow = m_syncer->activeBaseIdx();
        const bool dirtyNow = m_syncer->activeDirty();
        // A base that changed during the read would pair the running preset with the wrong
        // partner, so the run fails. Going from (3, 0, 0) to (4, 0, 0) or to none ends it here; a
        // dirty flag going from 0 to 1 does not.
        if (baseNow != run->baseIdx) {
            qCWarning(lcSync).noquote() << "Active preset state has changed during synchronisation process:"
                                        << indexText(run->baseIdx) << run->dirty << "->" << indexText(baseNow)
                                        << dirtyNow << ". Considering synchronization failed!";
            failResync(run);
            return;
        }
        Pxa::DPreset *running = run->runningRead ? run->runningRead->preset() : nullptr;
        if (!running)
            throw Pxa::Exception(QStringLiteral("the device delivered no running preset"));
        // resync has already refused an empty base index, and the comparison above shows it is
        // unchanged, so it can be dereferenced.
        qCDebug(lcSync) << "Getting base preset" << *run->baseIdx << "...";
        run->baseRead = m_syncer->retrievePreset(*run->baseIdx, syncManagerAmpAllComponents);
        keep(run->baseRead);
        // The running preset lives until the base preset has been read.
        running->setParent(run->baseRead);
        run->runningPreset = running;
        connect(run->baseRead, &Pxa::AbstractRequest::finished, this, [this, run]() { onBasePresetRead(run); });
        connect(run->baseRead, &Pxa::AbstractRequest::failed, this, [this, run]() { failResync(run); });
        bindProgressPlaceholder(run->placeholder, run->baseRead);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Reading the base preset failed:" << e.what();
        failResync(run);
    }
}

void SyncManagerAmp::onBasePresetRead(const std::shared_ptr<ResyncRun> &run)
{
    if (run->ended)
        return;
    try {
        Pxa::DPreset *read = run->baseRead ? run->baseRead->preset() : nullptr;
        if (!read || !run->runningPreset)
            throw Pxa::Exception(QStringLiteral("the device delivered no base preset"));
        // The base must be a device preset, whatever type the running preset has.
        if (read->presetTypeId() != DevicePresetType) {
            qCWarning(lcSync) << "Base Preset has unrecognised PTI" << read->presetTypeId();
            failResync(run);
            return;
        }
        // Detached from its parent, the preset belongs to the unique_ptr alone, which deletes it
        // if a step below throws.
        read->setParent(nullptr);
        std::unique_ptr<Pxa::DPreset> base(read);
        // When the syncer is gone or knows no base, liveSlot is passed on and the rebuild goes
        // ahead without recording a base index.
        const std::optional<Index> baseNow = m_syncer ? m_syncer->activeBaseIdx() : std::nullopt;
        updateFromLivePreset(std::move(base), *run->runningPreset, baseNow ? *baseNow : liveSlot);
    } catch (const Pxa::ChildNotFoundError &e) {
        // The three handlers differ only in what they log; each ends the run as failed.
        qCWarning(lcSync).noquote() << "Updating base preset failed:" << e.message();
        failResync(run);
        return;
    } catch (const Pup::UserPresetError &e) {
        qCWarning(lcSync).noquote() << "Preparing user preset failed:" << e.message();
        failResync(run);
        return;
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Rebuilding the live preset failed:" << e.what();
        failResync(run);
        return;
    }
    // The run is closed before anything is announced, so a late failure cannot call the second
    // callback. The callback comes last, when the Preset state is already final.
    run->ended = true;
    endPresetSync(true);
    run->onSuccess();
}

void SyncManagerAmp::failResync(const std::shared_ptr<ResyncRun> &run)
{
    if (run->ended)
        return;
    // Failed signals, failed checks and exceptions all lead here, and the flag makes sure that
    // only the first one counts.
    run->ended = true;
    endPresetSync(false);
    // Fills the share of the base preset read, so that the overall progress does not wait for a
    // read that will not complete.
    completeProgressPlaceholder(run->placeholder);
    run->onFailure();
}

// Rebuilds the live model from the running preset and its base. A running user preset is copied
// over the model, given the base's name and checked against the base. A running device preset
// leads to a user preset made from a clone of the model, adapted to the base and then given the
// running preset to work from. The context receives the base last, in both cases.
void SyncManagerAmp::updateFromLivePreset(std::unique_ptr<Pxa::DPreset> base, const Pxa::DPreset &live,
                                          const Index &index)
{
    // The model is about to be rewritten, and an active live syncer could send these changes to
    // the device as if they were edits.
    m_liveSyncer->stop();
    qCDebug(lcSync) << "Updating from live preset, pti=" << live.presetTypeId() << "...";
    if (!m_livePreset)
        throw Pxa::Exception(QStringLiteral("the live preset model is gone"));
    const QString baseName = base->value(nameAddress()).toString();
    if (live.presetTypeId() == UserPresetType) {
        m_livePreset->copyFrom(live, true);
        m_livePreset->setValue(baseNameAddress(), baseName);
        // An empty text means that the structures agree; any other text ends the run as a failure.
        const QString mismatch = Pup::verifyStructure(*m_livePreset, *base);
        if (!mismatch.isEmpty())
            throw Pup::UserPresetError(mismatch);
    } else if (live.presetTypeId() == DevicePresetType) {
        // Working on a clone leaves the live model unchanged if one of the steps before the final
        // copy throws.
        std::unique_ptr<Pxa::DPreset> user(m_livePreset->clone());
        // Only an index among the device presets is recorded: (5, 0, 0) is passed on as 5. An
        // index with up set, or liveSlot, is logged and the rebuild continues without it.
        if (index.up || index == liveSlot)
            qCWarning(lcSync) << "Illegal base preset:" << index;
        else
            Pup::setBasePreset(*user, baseName, index.index);
        Pup::adaptUserPresetToBasePreset(*user, *base);
        Pup::restoreDefaultValues(*user, live);
        m_livePreset->copyFrom(*user, true);
    } else {
        throw Pup::UserPresetError(QStringLiteral("Unsupported PTI for live preset"));
    }
    // Reached only when nothing has thrown; until here the unique_ptr would have freed the base.
    m_userPresetContext->setBasePreset(base.release());
}

// --- the device's active preset ---

void SyncManagerAmp::onActivePresetChanged()
{
    // Tells a save whose upload is still running that the device has moved on, so that
    // onSaveUploadFinished does not recall the stored preset over the new choice.
    m_recallAfterSave = false;
    if (!isCategoryDemanded(Preset)) {
        // The model may no longer match what the device runs, so edits must not be sent.
        m_liveSyncer->setState(LiveSyncer::Off);
        // A recall asked for while nobody needs the preset must not leave it
        // syncing: it is out of step until someone demands it again.
        if (!m_presetSyncActive)
            followLiveSyncer();
        return;
    }
    Pxa::ActivePresetIdRequest *query = m_syncer ? m_syncer->activePresetQuery() : nullptr;
    // While the active preset is still being queried, the syncer's base index may be out of date.
    // The transfer is opened now, and this method runs again when the query finishes.
    // UniqueConnection keeps repeated calls from connecting twice; it works with member functions
    // but not with lambdas, which is why the failure handler is a method.
    if (query && !query->isFinished()) {
        beginPresetSync();
        connect(query, &Pxa::AbstractRequest::finished, this, &SyncManagerAmp::onActivePresetChanged,
                Qt::UniqueConnection);
        connect(query, &Pxa::AbstractRequest::failed, this, &SyncManagerAmp::onActivePresetQueryFailed,
                Qt::UniqueConnection);
        return;
    }
    resync([]() {}, []() {});
}

void SyncManagerAmp::onActivePresetQueryFailed()
{
    // Closes the transfer that onActivePresetChanged opened while it waited for the query.
    endPresetSync(false);
}

// --- storing presets ---

Pxa::AbstractRequest *SyncManagerAmp::saveAsUserPreset(const QString &name)
{
    // First half of a save: the model gets the new name and is uploaded to a free place.
    // onSaveUploadFinished then recalls that place, so that the device runs the stored preset.
    beginPresetSync();
    setCategorySyncState(PresetList, Syncing);
    Pxa::SubmitPresetRequest *upload = nullptr;
    try {
        if (!m_syncer || !m_livePreset)
            throw Pxa::Exception(QStringLiteral("No device or live preset to store"));
        m_livePreset->setValue(nameAddress(), name);
        upload = m_syncer->uploadPreset(m_livePreset, syncManagerAmpUserPresetHint, false);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Storing the running preset on" << deviceText() << "failed:" << e.what();
        // Both categories were set to Syncing above, so both have to be reset before the exception
        // goes on to the caller.
        setCategorySyncState(PresetList, OutOfSync);
        endPresetSync(false);
        throw;
    }
    keep(upload);
    // Stays set only while the device keeps its active preset; onActivePresetChanged clears it.
    m_recallAfterSave = true;
    connect(upload, &Pxa::AbstractRequest::finished, this, [this, upload]() { onSaveUploadFinished(upload); });
    connect(upload, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        qCDebug(lcSync).noquote() << "Failed uploading preset to" << deviceText() << ":" << int(reason);
        endPresetSync(false);
    });
    trackRequestProgress(upload, 1.0);
    return upload;
}

void SyncManagerAmp::onSaveUploadFinished(Pxa::AbstractRequest *upload)
{
    if (!m_recallAfterSave) {
        // The device changed its active preset meanwhile; a resync follows
        // while the preset is needed, otherwise the transfer ends here.
        if (!isCategoryDemanded(Preset))
            endPresetSync(false);
        return;
    }
    try {
        if (!m_syncer)
            throw Pxa::Exception(QStringLiteral("the device is gone"));
        // The upload was given only a hint, so the place really used is taken from the request.
        // The cast holds because saveAsUserPreset connects this method to its own
        // SubmitPresetRequest.
        const Index stored = static_cast<Pxa::SubmitPresetRequest *>(upload)->idx();
        Pxa::SimpleCommandRequest *recall = m_syncer->recallPreset(stored, 1);
        replaceRequest(m_recallRequest, recall);
        // The stored preset was made from the model, so after the recall both sides agree and live
        // sending can start without a resync.
        connect(recall, &Pxa::AbstractRequest::finished, this, [this]() { endPresetSync(true); });
        connect(recall, &Pxa::AbstractRequest::failed, this, [this]() { endPresetSync(false); });
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Recalling the stored preset failed:" << e.what();
        endPresetSync(false);
    }
}

Pxa::AbstractRequest *SyncManagerAmp::uploadLivePreset()
{
    // The reverse of a resync: the whole model is written to the device, so after a success live
    // sending can start without reading anything back.
    beginPresetSync();
    Pxa::SubmitPresetRequest *upload = nullptr;
    try {
        if (!m_syncer || !m_livePreset)
            throw Pxa::Exception(QStringLiteral("No device or live preset to upload"));
        upload = m_syncer->uploadLivePreset(m_livePreset, true);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Uploading the live preset to" << deviceText() << "failed:" << e.what();
        endPresetSync(false);
        throw;
    }
    keep(upload);
    connect(upload, &Pxa::AbstractRequest::finished, this, [this]() { endPresetSync(true); });
    connect(upload, &Pxa::AbstractRequest::failed, this, [this]() { endPresetSync(false); });
    trackRequestProgress(upload, 1.0);
    return upload;
}

Pxa::AbstractRequest *SyncManagerAmp::submitUserPreset(Pxa::DPreset *userPreset, bool owned)
{
    setCategorySyncState(PresetList, Syncing);
    SubmitUserPresetRequest *request = nullptr;
    try {
        if (!userPreset)
            throw Pxa::Exception(QStringLiteral("No user preset to submit"));
        // The request takes ownership of its preset, so one that the caller keeps is cloned first.
        request = new SubmitUserPresetRequest(owned ? userPreset : userPreset->clone(), m_syncer);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Submitting a user preset to" << deviceText() << "failed:" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
        throw;
    }
    keep(request);
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request](Pxa::AbstractRequest::FailureReason reason) {
        // The phase is read when the failure arrives, because it changes from 0 to 1 while the
        // request runs.
        onUserPresetSubmissionFailed(request->phase(), reason);
    });
    trackRequestProgress(request, 1.0);
    return request;
}

void SyncManagerAmp::onUserPresetSubmissionFailed(int phase, Pxa::AbstractRequest::FailureReason reason)
{
    if (phase == 1) {
        qCDebug(lcSync).noquote() << "Failed uploading new preset to" << deviceText() << ":" << int(reason);
        // The syncer re-reads its list after every upload it started; an
        // upload that never started leaves the list to the next resync.
        setCategorySyncState(PresetList, OutOfSync);
        emit syncFailed(SyncFail::UploadUserPreset, reason);
        return;
    }
    qCDebug(lcSync).noquote() << "Failed obtaining base preset from" << deviceText() << ":" << int(reason);
    emit syncFailed(SyncFail::ObtainBasePreset, reason);
    // Nothing was uploaded, so no re-read of the list follows by itself; loading it here takes
    // PresetList out of Syncing.
    reloadPresetList();
}

Pxa::AbstractRequest *SyncManagerAmp::submitPreset(const QVector<QByteArray> &images, const Index &hint)
{
    // The end of the request does not change this state; the syncer's list signals connected in
    // the constructor do.
    setCategorySyncState(PresetList, Syncing);
    Pxa::SubmitPresetRequest *request = nullptr;
    try {
        if (!m_syncer)
            throw Pxa::Exception(QStringLiteral("No device to store the preset in"));
        request = m_syncer->submitPresetImage(images, hint);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Storing a preset on" << deviceText() << "failed:" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
        throw;
    }
    keep(request);
    trackRequestProgress(request, 1.0);
    return request;
}

Pxa::AbstractRequest *SyncManagerAmp::recallPreset(const Index &index)
{
    // Unlike the storing methods, this one returns null and does not throw when the syncer is
    // gone, so callers have to check the result.
    if (!m_syncer) {
        qCWarning(lcSync) << "No device to recall preset" << index << "on";
        return nullptr;
    }
    // Set directly, without opening a transfer. A success has no handler here: the category moves
    // on when the device reports its new active preset and onActivePresetChanged runs.
    setCategorySyncState(Preset, Syncing);
    Pxa::SimpleCommandRequest *recall = m_syncer->recallPreset(index, 0);
    replaceRequest(m_recallRequest, recall);
    connect(recall, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        emit syncFailed(SyncFail::Recall, reason);
        setCategorySyncState(Preset, OutOfSync);
    });
    return recall;
}

// --- the preset list and the device data ---

void SyncManagerAmp::reloadPresetList()
{
    if (m_presetListRequest) {
        Pxa::AbstractRequest *old = m_presetListRequest.data();
        old->cancel();
        // Checked again because cancelling may already have deleted the request.
        if (m_presetListRequest)
            old->disconnect(this);
    }
    // Set after the cancel, so that a failure reported for the old read cannot leave the category
    // OutOfSync while the new read runs.
    setCategorySyncState(PresetList, Syncing);
    if (!m_syncer) {
        setCategorySyncState(PresetList, OutOfSync);
        return;
    }
    m_presetListRequest = m_syncer->retrievePresetList();
    keep(m_presetListRequest);
}

void SyncManagerAmp::reloadDeviceData()
{
    // Has to come first: checkDeviceDataDone does nothing while the category is OutOfSync, so
    // readDeviceSettings could not bring it back to InSync.
    setCategorySyncState(DeviceData, Syncing);
    auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(device());
    // A device that is not directly connected is not asked again; the data already known for it is
    // taken over instead.
    if (!direct) {
        qCDebug(lcSync).noquote() << "Omitting device data reload for" << deviceText();
        readDeviceSettings();
        return;
    }
    Pxa::AbstractRequest *read = direct->retrieveDeviceData();
    replaceRequest(m_deviceDataRequest, read);
    connect(read, &Pxa::AbstractRequest::failed, this, [this]() { setCategorySyncState(DeviceData, OutOfSync); });
}

void SyncManagerAmp::readDeviceSettings()
{
    Pxa::Device *dev = device();
    // While a gain change waits for its delay or its request still exists, the cached gain is
    // newer than the device's. Reading the device's value then would make the gain jump back.
    if (!m_masterGainTimer->isActive() && !m_masterGainRequest) {
        const MasterGainExtension gain = readMasterGainExtension(dev, presetDescription());
        if (gain.gain != m_masterGain || gain.flag != m_masterGainFlag) {
            m_masterGain = gain.gain;
            m_masterGainFlag = gain.flag;
            emit masterGainChanged(m_masterGain, m_masterGainFlag);
        }
    }
    // The same rule for the input, with its own slot, so that a pending gain write does not hold
    // up an input change.
    if (!m_userInputRequest) {
        const quint8 input = currentInputSourceKind(dev);
        if (input != m_userInput) {
            m_userInput = input;
            emit userInputChanged(m_userInput);
        }
    }
    m_userPresetContext->setDeviceInfo(Pxa::deviceIdentityOf(dev));
    checkDeviceDataDone();
}

void SyncManagerAmp::checkDeviceDataDone()
{
    // A failure persists: another write that finishes later must not hide it. The next write or
    // reload sets Syncing and so makes InSync possible again.
    if (categorySyncState(DeviceData) == OutOfSync)
        return;
    for (const QPointer<Pxa::AbstractRequest> &request :
         {m_deviceNameRequest, m_userInputRequest, m_masterGainRequest, m_deviceDataRequest}) {
        // A finished request may exist for a while before it is deleted, so both a null pointer
        // and a finished request count as done.
        if (request && !request->isFinished())
            return;
    }
    // A gain change that waits for its delay has no request yet but is still unwritten.
    if (m_masterGainTimer->isActive())
        return;
    setCategorySyncState(DeviceData, InSync);
}

void SyncManagerAmp::setDeviceName(const QString &name)
{
    Pxa::Device *dev = device();
    if (!dev) {
        qCWarning(lcSync) << "No device to name";
        return;
    }
    Pxa::DeviceData data = dev->deviceData();
    // If this or creating the request throws, the slot and the category are unchanged, because
    // both are touched only afterwards.
    data.setName(name);
    Pxa::AbstractRequest *write = dev->createSubmitDeviceDataRequest(data, QByteArray(), false, EveryComponent);
    replaceRequest(m_deviceNameRequest, write);
    setCategorySyncState(DeviceData, Syncing);
    connect(write, &Pxa::AbstractRequest::finished, this, &SyncManagerAmp::checkDeviceDataDone);
    connect(write, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        emit syncFailed(SyncFail::DeviceName, reason);
        setCategorySyncState(DeviceData, OutOfSync);
    });
}

Pxa::AbstractRequest *SyncManagerAmp::setUserInput(int input)
{
    Pxa::Device *dev = device();
    // The input travels as one byte, so the range is checked before the cast; 256 would otherwise
    // become 0.
    if (!dev || input < 0 || input > 255) {
        qCWarning(lcSync) << "Cannot select user input" << input;
        return nullptr;
    }
    m_userInput = quint8(input);
    Pxa::AbstractRequest *write = dev->createSubmitDeviceDataRequest(dev->deviceData(), userInputElement(m_userInput),
                                                                     true, EveryComponent);
    replaceRequest(m_userInputRequest, write);
    setCategorySyncState(DeviceData, Syncing);
    // Listeners hear of the new input only once the write has finished, although m_userInput
    // already holds it.
    connect(write, &Pxa::AbstractRequest::finished, this, [this]() {
        checkDeviceDataDone();
        emit userInputChanged(m_userInput);
    });
    connect(write, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        emit syncFailed(SyncFail::UserInput, reason);
        setCategorySyncState(DeviceData, OutOfSync);
    });
    return write;
}

void SyncManagerAmp::setMasterGain(double gain, bool flag)
{
    m_masterGain = gain;
    m_masterGainFlag = flag;
    // A running delay is not restarted, so a control that keeps moving still gets written at
    // intervals. With a delay of 50 ms, changes at 0 and 10 ms lead to one write at 50 ms with the
    // second value.
    if (m_masterGainTimer->isActive())
        return;
    setCategorySyncState(DeviceData, Syncing);
    m_masterGainTimer->start();
}

void SyncManagerAmp::writeMasterGain()
{
    Pxa::Device *dev = device();
    // The live preset's description of its gain item converts the value into the device's binary
    // form, so without the model no gain can be written.
    const Pxa::TreeItemDescription *gain =
        m_livePreset ? m_livePreset->itemDescription(QStringLiteral("gain")) : nullptr;
    if (!dev || !gain) {
        qCWarning(lcSync) << "Cannot write the master gain: no device or no gain description";
        emit syncFailed(SyncFail::MasterGain, Pxa::AbstractRequest::ApplicationError);
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    // Layout: record id, the element's own length, the gain in bytes 2 and 3, the flag in byte 4
    // and a zero in byte 5.
    QByteArray element(6, '\0');
    element[0] = char(MasterGainRecord);
    element[1] = char(6);
    try {
        // The low byte comes first whatever the host's byte order: a binary value of 300 (0x012C)
        // is stored as 2C 01.
        qToLittleEndian<quint16>(quint16(gain->binaryValueFromVariant(m_masterGain)), element.data() + 2);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Cannot write the master gain" << m_masterGain << ":" << e.what();
        emit syncFailed(SyncFail::MasterGain, Pxa::AbstractRequest::ApplicationError);
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    element[4] = char(m_masterGainFlag ? 0x01 : 0x00);
    Pxa::AbstractRequest *write = dev->createSubmitDeviceDataRequest(dev->deviceData(), element, true, EveryComponent);
    replaceRequest(m_masterGainRequest, write);
    setCategorySyncState(DeviceData, Syncing);
    connect(write, &Pxa::AbstractRequest::finished, this, [this]() {
        checkDeviceDataDone();
        // Reports the cached values, which are already newer than the written ones if
        // setMasterGain was called meanwhile; the delay it started then sends those too.
        emit masterGainChanged(m_masterGain, m_masterGainFlag);
    });
    connect(write, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        emit syncFailed(SyncFail::MasterGain, reason);
        setCategorySyncState(DeviceData, OutOfSync);
    });
}

void SyncManagerAmp::deviceDestroyed()
{
    // Nothing may wait for a device that is gone: every request this manager
    // started ends (their handlers see no device any more) and no timer runs.
    m_masterGainTimer->stop();
    // Cancelling can run handlers that start requests and so change m_running, so the loop walks a
    // copy and the member is emptied first.
    const QVector<QPointer<Pxa::AbstractRequest>> running = m_running;
    m_running.clear();
    for (const QPointer<Pxa::AbstractRequest> &request : running) {
        if (request && !request->isFinished())
            request->cancel();
    }
    m_liveSyncer->stop();
    SyncManagerBase::deviceDestroyed();
}

} // namespace Pxl
