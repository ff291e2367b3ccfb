/*
 * Tracks how far an amplifier's running preset, stored preset lists, device data and runtime
 * counters agree with the application, and publishes this as one sync state per category. The
 * preset category is not stored here: presetLinkState derives it from m_resyncing, m_unreadable
 * and the live syncer's state, and applyPresetState publishes it. Reads, writes and stores of the
 * running preset therefore begin with beginPresetResync, which switches live syncing off, and end
 * by settling the flags and the live syncer. The other categories are set directly from signals of
 * the device and the list syncer. When the device is destroyed, running requests are dropped
 * before the categories fall to OutOfSync.
 */
#include "pxl/sync/syncmanageramp2.h"

#include <QMetaEnum>
#include <QtEndian>
#include <exception>
#include <stdexcept>
#include <utility>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/basicrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/context/globalpresetcontext.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/userpresets/userpresetnames.h"

namespace Pxl {

// Walks entries laid out as a type byte, a length byte that counts the whole entry including these
// two, and the payload. The bytes 09 0A 10 0E 00 00 20 1C 00 00 form one entry of length 10 and
// give current 3600 and total 7200. On false, the outputs are left untouched.
bool readRuntimeRecord(const QByteArray &extensions, qint64 *current, qint64 *total)
{
    const qint64 size = extensions.size();
    // Visits each runtime entry (type 9) up to the first empty entry, until visit gives false.
    const auto forEachRuntimeEntry = [&extensions, size](const std::function<bool(qint64, int)> &visit) {
        // Data shorter than three bytes never enters the loop, because size - 2 is signed and may
        // be zero or negative. The bound also keeps the read of the length byte at at + 1 within
        // the data.
        for (qint64 at = 0; at < size - 2;) {
            const int type = quint8(extensions.at(int(at)));
            const int length = quint8(extensions.at(int(at + 1)));
            // A zero length would leave at where it is and loop forever, so it ends the walk.
            if (length == 0 || (type == 9 && !visit(at, length)))
                break;
            at += length;
        }
    };
    // The first runtime entry decides whether there is a usable record at all.
    bool found = false;
    // Returning false stops the walk at the first runtime entry. If that entry claims more bytes
    // than there are, the whole record is refused, even if a later one would fit.
    forEachRuntimeEntry([&found, size](qint64 at, int length) {
        found = at + length <= size;
        return false;
    });
    if (!found)
        return false;
    // Every runtime entry that lies within the data is read in turn; the last
    // one read counts.
    QByteArray record(10, '\0');
    // A later entry that runs past the end stops this walk, but the values of the entry before it
    // stay in record.
    forEachRuntimeEntry([&](qint64 at, int length) {
        if (at + length > size)
            return false;
        // Clearing first keeps bytes of an earlier, longer entry out of a shorter one. An entry of
        // length 6 fills the current counter, and its total reads as 0.
        record.fill('\0');
        record.replace(0, qMin(10, length), extensions.mid(int(at), qMin(10, length)));
        return true;
    });
    *current = qFromLittleEndian<quint32>(record.constData() + 2);
    *total = qFromLittleEndian<quint32>(record.constData() + 6);
    return true;
}

// A missing device or one with another kind of list syncer is accepted: m_syncer is then null, and
// the methods that need it check for that before they use it.
SyncManagerAmp2::SyncManagerAmp2(Pxa::DPreset *preset, Pxa::Device *device, const Pxa::ModelLimits *modelLimits,
                                 QObject *parent)
    : PresetSyncManager(preset, device,
                        device ? qobject_cast<Pxa::PresetListSyncerAmp2 *>(device->presetListSyncer) : nullptr,
                        Index(1, false, 0), parent)
    , m_syncer(qobject_cast<Pxa::PresetListSyncerAmp2 *>(listSyncer()))
    , m_liveSyncer(new LiveSyncer(preset, device, this))
    , m_context(QSharedPointer<GlobalPresetContext>::create(modelLimits))
{
    // The timer must run before runtimes() can measure with it, even if the device has not
    // reported a runtime record yet.
    m_sinceReport.start();
    updateContextIdentity();
    if (preset)
        preset->setContext(m_context);

    // The device may already hold data, for which no signal will come any more, so the two data
    // handlers are also called by hand at the end of the constructor.
    if (device) {
        connect(device, &Pxa::Device::onlineStateChanged, this, &SyncManagerAmp2::onOnlineStateChanged);
        connect(device, &Pxa::Device::deviceDataChanged, this, &SyncManagerAmp2::onDeviceDataChanged);
        connect(device, &Pxa::Device::receivedDeviceData, this, &SyncManagerAmp2::onReceivedDeviceData);
    }
    if (m_syncer) {
        connect(m_syncer, &Pxa::PresetListSyncer::activePresetChanged, this, &SyncManagerAmp2::onActivePresetChanged);
        connect(m_syncer, &Pxa::PresetListSyncerAmp2::xoverListSyncStateChanged, this,
                &SyncManagerAmp2::onXoverListSyncStateChanged);
        connect(m_syncer, &Pxa::PresetListSyncerAmp2::retrievedXoverList, this,
                &SyncManagerAmp2::xoverPresetInfoListChanged);
        connect(m_syncer, &Pxa::PresetListSyncer::presetListRetrievalFailed, this,
                [this]() { setCategorySyncState(PresetList, OutOfSync); });
        connect(m_syncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                [this]() { setCategorySyncState(PresetList, InSync); });
    } else if (device) {
        qCWarning(lcSync).noquote() << "No preset list syncer of a second-generation amplifier on"
                                    << device->toString();
    }
    connect(m_liveSyncer, &LiveSyncer::syncStateChanged, this, &SyncManagerAmp2::onLiveSyncStateChanged);

    onDeviceDataChanged();
    onReceivedDeviceData();
}

SyncManagerAmp2::~SyncManagerAmp2()
{
    // The crossover erasures and the live syncer report to this part only.
    for (const QPointer<Pxa::AbstractRequest> &request : std::as_const(m_xoverEraseRequests)) {
        if (request)
            request->disconnect(this);
    }
    m_liveSyncer->disconnect(this);
}

QVector<int> SyncManagerAmp2::syncCategories() const
{
    return {Connection, DeviceData, PresetList, XoverPresetList, Preset, Monitoring};
}

// A running resync hides everything else. The unreadable flag shows only while the live syncer is
// Off, so a stale flag does no harm once the syncer is Synced or Sending.
AbstractSyncManager::LinkState SyncManagerAmp2::presetLinkState() const
{
    if (m_resyncing)
        return Syncing;
    switch (m_liveSyncer->state()) {
    case LiveSyncer::Off:
        return m_unreadable ? Unreadable : OutOfSync;
    case LiveSyncer::Synced:
        return InSync;
    case LiveSyncer::Sending:
        return Syncing;
    }
    return OutOfSync;
}

void SyncManagerAmp2::applyPresetState()
{
    setCategorySyncState(Preset, presetLinkState());
}

// Live syncing is switched off first, so that edits are not sent while the preset is being read or
// written as a whole. m_unreadable keeps its old value, hidden by m_resyncing until the operation
// ends.
void SyncManagerAmp2::beginPresetResync()
{
    m_liveSyncer->setState(LiveSyncer::Off);
    m_resyncing = true;
    applyPresetState();
    emit presetSyncStarted();
}

// Leaves the live syncer alone. After beginPresetResync it is Off, so the category becomes
// Unreadable or OutOfSync depending on the argument.
void SyncManagerAmp2::endPresetResync(bool unreadable)
{
    m_resyncing = false;
    m_unreadable = unreadable;
    applyPresetState();
}

// Does not touch m_unreadable: a preset that was unreadable before the failed step shows as
// Unreadable again, otherwise as OutOfSync.
void SyncManagerAmp2::presetStepFailed(const char *step, const std::exception &e)
{
    qCWarning(lcSync).noquote() << step << "failed on" << deviceText() << ":"
                                << e.what();
    m_resyncing = false;
    m_liveSyncer->setState(LiveSyncer::Off);
    applyPresetState();
}

// Reads the running preset from the device into the live model. The paths that give up before a
// read has started run onFailure themselves; once there is a request, both callbacks pass to
// followPresetRead.
void SyncManagerAmp2::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    // Must come before beginPresetResync: when this gives true the call ends here, with the flags
    // and the live syncer unchanged. The callbacks are passed without std::move because the code
    // below still needs them.
    if (waitForRunningPresetRequest(onSuccess, onFailure))
        return;
    if (!m_syncer || !livePreset()) {
        qCDebug(lcSync) << "No preset list syncer or live preset to read the running preset with";
        endPresetResync(false);
        runSyncCallback(onFailure);
        return;
    }
    beginPresetResync();
    Pxa::RetrievePresetRequest *request = nullptr;
    try {
        request = m_syncer->retrieveLivePreset();
    } catch (const std::exception &e) {
        presetStepFailed("Reading the running preset", e);
        runSyncCallback(onFailure);
        return;
    }
    // No request without an exception counts as a plain failure, so the flag set by
    // beginPresetResync has to be taken back here or the category would stay at Syncing.
    if (!request) {
        endPresetResync(false);
        runSyncCallback(onFailure);
        return;
    }
    followPresetRead(request, std::move(onSuccess), std::move(onFailure));
}

void SyncManagerAmp2::takeOverReadPreset(const Pxa::DPreset &read)
{
    livePreset()->copyFrom(read, true);
}

// Settles the flags and the live syncer according to how a read ended.
void SyncManagerAmp2::presetReadEnded(ReadOutcome outcome)
{
    switch (outcome) {
    // The flags are cleared before the state changes, because onLiveSyncStateChanged derives the
    // category from them. This branch does not call applyPresetState itself and relies on that
    // signal to publish InSync.
    case TakenOver:
        m_resyncing = false;
        m_unreadable = false;
        m_liveSyncer->setState(LiveSyncer::Synced);
        break;
    // The model may not match the device after a failed takeover, so live syncing stays off and
    // the preset is marked unreadable.
    case TakeOverFailed:
        m_liveSyncer->setState(LiveSyncer::Off);
        endPresetResync(true);
        break;
    default:
        endPresetResync(outcome == ReadUnreadable);
    }
}

int SyncManagerAmp2::presetImageCategory(const Index &hint) const
{
    // The exclusive or swaps 0 and 1: index 0 gives 2 * 1 + 1 = 3, and index 1 gives 2 * 0 + 1 =
    // 1.
    return 2 * (hint.index ^ 1) + 1;
}

// When the live syncer went Off because of a device resync, the preset is read again, but only
// while the category is demanded. In the other cases the new state is just published.
void SyncManagerAmp2::onLiveSyncStateChanged(LiveSyncer::State state, LiveSyncer::Reason reason)
{
    if (state == LiveSyncer::Off && reason == LiveSyncer::DeviceResync && isCategoryDemanded(Preset)) {
        resync([]() {}, []() {});
        return;
    }
    applyPresetState();
}

// The live model no longer matches what the device runs. With demand it is read anew; without, the
// category is left out of step, so no traffic is caused for a preset nobody watches.
void SyncManagerAmp2::onActivePresetChanged()
{
    activePresetReplaced();
    if (isCategoryDemanded(Preset))
        resync([]() {}, []() {});
    else {
        // Cleared before the live syncer changes, since a set flag would make the derived state
        // Syncing with no read running.
        m_resyncing = false;
        m_liveSyncer->setState(LiveSyncer::Off);
        applyPresetState();
    }
}

// This is how the result of a crossover list read reaches the category. eraseXoverPresets counts
// on it, as it sets no InSync after its final read.
void SyncManagerAmp2::onXoverListSyncStateChanged()
{
    if (!m_syncer)
        return;
    switch (m_syncer->xoverListSyncState()) {
    case Pxa::PresetListSyncerAmp2::InSync:
        setCategorySyncState(XoverPresetList, InSync);
        break;
    case Pxa::PresetListSyncerAmp2::Syncing:
        setCategorySyncState(XoverPresetList, Syncing);
        break;
    default:
        setCategorySyncState(XoverPresetList, OutOfSync);
        break;
    }
}

void SyncManagerAmp2::onOnlineStateChanged()
{
    Pxa::Device *dev = device();
    if (!dev)
        return;
    // Offline signals that repeat keep the first time, so runtimes() stays frozen at the moment
    // the device went away. Coming back online invalidates the timer and lets the counters run on.
    if (dev->isOnline())
        m_offlineSince.invalidate();
    else if (!m_offlineSince.isValid())
        m_offlineSince.start();
}

void SyncManagerAmp2::updateContextIdentity()
{
    m_context->setDeviceInfo(Pxa::deviceIdentityOf(device()));
}

void SyncManagerAmp2::onDeviceDataChanged()
{
    // While our own name write is running, the data signalled here must not settle the category;
    // deviceNameWritten does that when the write is done.
    if (Pxa::AbstractRequest *nameWrite = runningNameWrite()) {
        qCDebug(lcSync).noquote() << "Ignoring deviceDataChanged, as our nameRequestSubmit is in state"
                                  << requestStateName(nameWrite);
        return;
    }
    try {
        updateContextIdentity();
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Taking over the device data failed:" << e.what();
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    setCategorySyncState(DeviceData, InSync);
}

void SyncManagerAmp2::onReceivedDeviceData()
{
    Pxa::Device *dev = device();
    if (!dev)
        return;
    qint64 current = 0;
    qint64 total = 0;
    // value(0) yields an empty array if there is no such extension, which readRuntimeRecord
    // refuses. The previous counters and their timer then simply run on.
    if (!readRuntimeRecord(dev->deviceDataExtensions().value(0), &current, &total))
        return;
    // The timer and both counters belong together: runtimes() adds the time since this restart to
    // the values taken here.
    m_sinceReport.restart();
    m_currentRuntime = current;
    m_totalRuntime = total;
}

// Extrapolates from the last report in whole seconds, up to now or up to the moment the device
// went offline. With 3600 reported and the device lost 15.9 seconds later, current stays at 3615.
SyncManagerAmp2::Runtimes SyncManagerAmp2::runtimes() const
{
    const qint64 ms = m_offlineSince.isValid() ? m_offlineSince.msecsSinceReference() - m_sinceReport.msecsSinceReference()
                                               : m_sinceReport.elapsed();
    // A report that arrives after the offline timer started makes the difference negative; it then
    // counts as 0 rather than lowering the counters.
    const qint64 e = qMax<qint64>(0, ms) / 1000;
    return {m_currentRuntime + e, m_totalRuntime + e};
}

// Expects beginPresetResync to have run. Storing does not end the operation: after the store
// finishes, the stored preset is recalled, and only the end of the recall clears m_resyncing on
// the successful path.
void SyncManagerAmp2::watchPresetStore(Pxa::SubmitPresetRequest *request)
{
    expectRecallAfterStore();
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() {
        // The expectation is armed above and withdrawn by a failed store. If it has been taken
        // back by the time the store finishes, no recall is sent.
        if (!takeRecallAfterStore())
            return;
        try {
            Pxa::SimpleCommandRequest *recall = m_syncer ? m_syncer->recallPreset(request->idx(), 1) : nullptr;
            if (!recall)
                throw std::runtime_error("no preset list syncer to recall with");
            keepRecallRequest(recall);
            // The stored preset came from the live model, so once the device has recalled it both
            // sides agree and live syncing can start without reading it back.
            connect(recall, &Pxa::AbstractRequest::finished, this, [this]() {
                m_resyncing = false;
                m_liveSyncer->setState(LiveSyncer::Synced);
                applyPresetState();
            });
            // The live syncer is still Off from beginPresetResync, so clearing both flags makes
            // the category OutOfSync.
            connect(recall, &Pxa::AbstractRequest::failed, this, [this]() {
                m_resyncing = false;
                m_unreadable = false;
                applyPresetState();
            });
        } catch (const std::exception &e) {
            presetStepFailed("Recalling the stored preset", e);
        }
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        qCDebug(lcSync).noquote() << "Failed uploading preset to" << deviceText()
                                  << ":" << int(reason);
        cancelRecallAfterStore();
        m_resyncing = false;
        m_unreadable = false;
        applyPresetState();
    });
}

// Two categories are in motion here, the running preset and the preset list, so the failure path
// has to settle both. Missing parts are raised as exceptions to share that one path, and the
// caller gets null.
Pxa::AbstractRequest *SyncManagerAmp2::saveAsUserPreset(const QString &name)
{
    beginPresetResync();
    setCategorySyncState(PresetList, Syncing);
    try {
        if (!m_syncer || !livePreset())
            throw std::runtime_error("no preset list syncer or live preset");
        // The name is set on the live model itself before the upload, so that it is part of what
        // is stored.
        livePreset()->setValue(nameAddress(), name);
        Pxa::SubmitPresetRequest *request = m_syncer->uploadPreset(livePreset(), Index(1, false, 0), false);
        if (!request)
            throw std::runtime_error("the device is gone");
        watchPresetStore(request);
        trackRequestProgress(request, 1.0);
        return request;
    } catch (const std::exception &e) {
        presetStepFailed("Saving the running preset as user preset", e);
        setCategorySyncState(PresetList, OutOfSync);
        return nullptr;
    }
}

void SyncManagerAmp2::storeLivePresetToActivePreset()
{
    beginPresetResync();
    try {
        if (!m_syncer || !livePreset())
            throw std::runtime_error("no preset list syncer or live preset");
        // activeIdx() may be empty and must be checked before it is dereferenced below.
        if (!m_syncer->activeIdx())
            throw std::runtime_error("the device reports no active preset");
        Pxa::SubmitPresetRequest *request = m_syncer->submitPresetAt(livePreset(), *m_syncer->activeIdx(), false);
        if (!request)
            throw std::runtime_error("the device is gone");
        watchPresetStore(request);
    } catch (const std::exception &e) {
        presetStepFailed("Storing the running preset", e);
    }
}

Pxa::AbstractRequest *SyncManagerAmp2::setUserInput(int input)
{
    Q_UNUSED(input)
    return nullptr;
}

// Stores a preset that need not be the live one. On failure to start, the caller gets null, and
// the preset is deleted in either case.
Pxa::AbstractRequest *SyncManagerAmp2::uploadAndActivatePreset(Pxa::DPreset *preset)
{
    setCategorySyncState(PresetList, Syncing);
    Pxa::SubmitPresetRequest *request = nullptr;
    try {
        if (!m_syncer)
            throw std::runtime_error("no preset list syncer");
        request = m_syncer->uploadPreset(preset, Index(1, false, 0), false);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Uploading a preset failed:" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
    }
    // Stands after the try block and before the early return, so the owned preset is freed whether
    // the upload started, gave no request or threw.
    delete preset;
    if (!request)
        return nullptr;
    trackRequestProgress(request, 1.0);
    // Unlike in watchPresetStore, the live model need not hold the recalled preset, so the live
    // syncer is not set to Synced here. The category is set directly and lasts until
    // applyPresetState next derives it from the flags.
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() {
        if (!m_syncer)
            return;
        try {
            Pxa::SimpleCommandRequest *recall = m_syncer->recallPreset(request->idx(), 0);
            setCategorySyncState(Preset, Syncing);
            if (recall)
                connect(recall, &Pxa::AbstractRequest::failed, this,
                        [this]() { setCategorySyncState(Preset, OutOfSync); });
            else
                setCategorySyncState(Preset, OutOfSync);
        } catch (const std::exception &e) {
            qCWarning(lcSync).noquote() << "Recalling the uploaded preset failed:" << e.what();
            setCategorySyncState(Preset, OutOfSync);
        }
    });
    return request;
}

Pxa::AbstractRequest *SyncManagerAmp2::submitLivePreset()
{
    return writeLivePreset(true);
}

// Maps the steps of a live preset write onto the same flags that reads use.
void SyncManagerAmp2::livePresetWriteStep(WriteStep step, const QString &failure)
{
    switch (step) {
    case WriteNotStarted:
        // The failure text is wrapped in an exception so that presetStepFailed can log and settle
        // it like a raised one.
        presetStepFailed("Submitting the running preset", std::runtime_error(failure.toStdString()));
        break;
    case WriteStarted:
        beginPresetResync();
        break;
    // What was written is the live model, so it counts as in step without another read.
    case WriteSucceeded:
        m_resyncing = false;
        m_liveSyncer->setState(LiveSyncer::Synced);
        applyPresetState();
        break;
    case WriteFailed:
        m_resyncing = false;
        m_unreadable = false;
        applyPresetState();
        break;
    }
}

// Called from updateMonitoringCategory in the base class, yet it passes on the demand for the
// crossover list, not the one for monitoring.
void SyncManagerAmp2::monitoringDemandChanged()
{
    if (m_syncer)
        m_syncer->setXoverListDemanded(isCategoryDemanded(XoverPresetList));
}

void SyncManagerAmp2::reloadPresetList()
{
    // The syncer reports the outcome; a read that ends before the list part
    // ran (the crossover list failed) must not leave the list syncing.
    startPresetListRead();
}

// An exception from the syncer is not caught here; resyncCategory turns it into OutOfSync, while a
// direct caller has to handle it.
void SyncManagerAmp2::reloadXoverPresetList()
{
    if (m_syncer)
        m_syncer->retrieveXoverList();
    else
        setCategorySyncState(XoverPresetList, OutOfSync);
}

// Submits all erasures at once and reads the list again after the last one. Exactly which presets
// are left after a failure is not read back: the category just becomes OutOfSync.
void SyncManagerAmp2::eraseXoverPresets(const QList<Index> &indexes, std::function<void()> onSuccess,
                                        std::function<void()> onFailure)
{
    setCategorySyncState(XoverPresetList, Syncing);
    if (!m_syncer) {
        setCategorySyncState(XoverPresetList, OutOfSync);
        runSyncCallback(onFailure);
        return;
    }
    // One outcome for the whole erasure: the first failure ends it.
    auto done = QSharedPointer<bool>::create(false);
    // Runs after each finished erasure but acts only when none is pending. With three indexes, the
    // first two calls find two and one left and return, and the third reads the list.
    auto succeed = [this, done, onSuccess, onFailure]() {
        if (*done || !m_xoverEraseRequests.isEmpty())
            return;
        *done = true;
        Pxa::AbstractRequest *read = nullptr;
        try {
            read = m_syncer ? m_syncer->retrieveXoverList() : nullptr;
        } catch (const std::exception &e) {
            qCWarning(lcSync).noquote() << "Reading the crossover list failed:" << e.what();
        }
        if (!read) {
            setCategorySyncState(XoverPresetList, OutOfSync);
            runSyncCallback(onFailure);
            return;
        }
        connect(read, &Pxa::AbstractRequest::finished, this, [onSuccess]() { runSyncCallback(onSuccess); });
        connect(read, &Pxa::AbstractRequest::failed, this, [onFailure]() { runSyncCallback(onFailure); });
    };
    for (const Index &index : indexes) {
        Pxa::SimpleCommandRequest *request = nullptr;
        try {
            request = m_syncer->erasePreset(index, true, 255);
        } catch (const std::exception &e) {
            qCWarning(lcSync).noquote() << "Erasing xover preset" << index << "failed:" << e.what();
        }
        // An erasure that cannot be submitted ends the whole operation: xoverEraseFailed drops
        // those already under way, and the remaining indexes are not tried.
        if (!request) {
            xoverEraseFailed(index, nullptr, Pxa::AbstractRequest::ApplicationError, onFailure);
            *done = true;
            return;
        }
        m_xoverEraseRequests.append(request);
        connect(request, &Pxa::AbstractRequest::finished, this, [this, request, succeed]() {
            // Has to precede succeed(), which takes an empty list as the sign that the work is
            // done.
            m_xoverEraseRequests.removeAll(request);
            succeed();
        });
        connect(request, &Pxa::AbstractRequest::failed, this,
                [this, index, request, onFailure, done](Pxa::AbstractRequest::FailureReason reason) {
                    if (*done)
                        return;
                    *done = true;
                    xoverEraseFailed(index, request, reason, onFailure);
                });
    }
    // Without any index no request would ever call succeed, so it is called here; the list is
    // still read before onSuccess runs.
    if (indexes.isEmpty())
        succeed();
}

void SyncManagerAmp2::xoverEraseFailed(const Index &index, Pxa::AbstractRequest *request,
                                       Pxa::AbstractRequest::FailureReason reason, std::function<void()> onFailure)
{
    qCDebug(lcSync).noquote() << "Erasing xover preset" << index << "failed:"
                              << Pxa::AbstractRequest::failureReasonText(reason);
    m_xoverEraseRequests.removeAll(request);
    // The member is emptied before anything is dropped, so the callback at the end finds no
    // leftovers and may begin a new erasure.
    const QList<QPointer<Pxa::AbstractRequest>> others = std::exchange(m_xoverEraseRequests, {});
    // Copies each pointer, because dropRequest clears the one it is given and the list is const.
    for (QPointer<Pxa::AbstractRequest> other : others)
        dropRequest(other);
    setCategorySyncState(XoverPresetList, OutOfSync);
    runSyncCallback(onFailure);
}

void SyncManagerAmp2::deviceNameWritten()
{
    // The device reads its data again after every write; what it reads shows
    // as its deviceDataChanged, which settles the category.
    setCategorySyncState(DeviceData, InSync);
}

void SyncManagerAmp2::deviceDestroyed()
{
    // Nothing the manager started may outlive the device unheard of.
    const QList<QPointer<Pxa::AbstractRequest>> erasures = std::exchange(m_xoverEraseRequests, {});
    for (QPointer<Pxa::AbstractRequest> request : erasures)
        dropRequest(request);
    dropDeviceRequests();
    // Cleared before the live syncer goes Off, so that the state derived from that change is not
    // Syncing. The base call comes last and sets OutOfSync over whatever was published on the way,
    // Unreadable included.
    m_resyncing = false;
    m_liveSyncer->stop();
    m_liveSyncer->setState(LiveSyncer::Off);
    SyncManagerBase::deviceDestroyed();
}

} // namespace Pxl
