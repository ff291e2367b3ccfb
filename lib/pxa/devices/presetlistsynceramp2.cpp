/*
 * Extends the common syncer with a second list for crossover presets, whose indexes have the up
 * flag clear. Erases and uploads lead to a new read of just the list concerned. The crossover list
 * is read again at once while demanded; otherwise it is marked out of sync and waits for demand,
 * an explicit read or a waiting caller. Each scheduler reserves slots, is told when an upload
 * ended, and commits once its list has been read.
 */
#include "pxa/devices/presetlistsynceramp2.h"

#include <QDebug>
#include <exception>

#include "pxa/core/logcategories.h"
#include "pxa/request/presetuploadschedulerbank0.h"
#include "pxa/request/presetuploadschedulerxover.h"
#include "pxa/request/retrievexoverpresetinfolistrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/simplesequentialrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

namespace {

// Callbacks of waiting callers run inside request signals: nothing they
// throw may leave the slot.
template<typename F>
void runCallback(const QString &prefix, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        qCWarning(lcDevices).noquote() << prefix << "Error in a crossover list callback:" << e.what();
    }
}

} // namespace

// The schedulers receive functions instead of copies, so they see the lists as they are when
// asked.
PresetListSyncerAmp2::PresetListSyncerAmp2(Device *device)
    : PresetListSyncer(device)
    , m_userPresetScheduler(new PresetUploadSchedulerBank0([this]() { return presetList(); }))
    , m_xoverPresetScheduler(new PresetUploadSchedulerXover([this]() {
        const QSet<Index> used = m_xoverPresetInfoList.deviceIndexes();
        return QVector<Index>(used.begin(), used.end());
    }))
{
    connect(this, &PresetListSyncer::retrievedPresetList, this, [this]() { m_userPresetScheduler->commit(); });
}

// Defined here, where the scheduler types are complete, as the unique_ptr members need them for
// deletion.
PresetListSyncerAmp2::~PresetListSyncerAmp2() = default;

AbstractRequest *PresetListSyncerAmp2::retrievePresetList()
{
    // Reads the crossover list even when nobody demands it. Both reads are already sent when they
    // are joined into one request.
    AbstractRequest *xover = retrieveXoverList();
    AbstractRequest *list = readPresetList();
    return new SimpleSequentialRequest({xover, list});
}

PresetInfoList::Index PresetListSyncerAmp2::currentPresetIndex(const DeviceData &data) const
{
    return Index(data.currentPresetIndex(), true, 0);
}

PresetInfoList::Index PresetListSyncerAmp2::reserveUploadIndex(const Index &hint)
{
    if (hint.index != 0)
        return m_userPresetScheduler->schedule(hint.index);
    return m_xoverPresetScheduler->schedule(0);
}

void PresetListSyncerAmp2::afterErase(SimpleCommandRequest *request, const Index &idx, bool deferRefresh)
{
    if (deferRefresh) {
        // Marking the list out of sync makes the next demand or waiting caller read it again.
        if (!idx.up)
            setXoverListSyncState(OutOfSync);
        return;
    }
    // Without demand the crossover branch returns null, and the erase request gets no related
    // object.
    attach(request, idx.up ? readPresetList() : xoverPresetChanged());
}

void PresetListSyncerAmp2::afterReorder(SimpleCommandRequest *request)
{
    attach(request, retrievePresetList());
}

void PresetListSyncerAmp2::watchUpload(SubmitPresetRequest *request, bool deferRefresh)
{
    if (!request)
        return;
    // The index is copied now so that the handler does not depend on the request, which deletes
    // itself. Success and failure share the handler, so a reservation is confirmed in both cases.
    const Index idx = request->idx();
    auto uploadEnded = [this, idx, deferRefresh]() {
        if (idx.up) {
            m_userPresetScheduler->confirm(idx);
            if (!deferRefresh)
                readPresetList();
            return;
        }
        m_xoverPresetScheduler->confirm(idx);
        // No read starts here. With demand the state is Syncing, in expectation of the caller's
        // read at the end of the batch.
        if (deferRefresh)
            setXoverListSyncState(m_xoverListDemanded ? Syncing : OutOfSync);
        else
            xoverPresetChanged();
    };
    connect(request, &AbstractRequest::finished, this, guarded(uploadEnded));
    connect(request, &AbstractRequest::failed, this, guarded(uploadEnded));
}

void PresetListSyncerAmp2::refreshAll()
{
    readPresetList();
    xoverPresetChanged();
    emit activePresetChanged();
}

AbstractRequest *PresetListSyncerAmp2::xoverPresetChanged()
{
    if (m_xoverListDemanded)
        return retrieveXoverList();
    setXoverListSyncState(OutOfSync);
    return nullptr;
}

AbstractRequest *PresetListSyncerAmp2::retrieveXoverList()
{
    auto *request = new RetrieveXoverPresetInfoListRequest(device());
    m_xoverListQuery = request;
    connect(request, &AbstractRequest::finished, this, guarded([this, request]() {
        m_xoverPresetInfoList = request->list();
        m_xoverPresetScheduler->commit();
        // Reads may overlap: every answer replaces the list, but only the newest query sets the
        // state, so an older answer cannot report InSync too early.
        if (m_xoverListQuery == request)
            setXoverListSyncState(InSync);
        emit retrievedXoverList();
    }));
    connect(request, &AbstractRequest::failed, this, guarded([this, request]() {
        if (m_xoverListQuery == request)
            setXoverListSyncState(OutOfSync);
    }));
    // Set before sending, so that a result delivered during send() is not overwritten.
    setXoverListSyncState(Syncing);
    request->send();
    return request;
}

void PresetListSyncerAmp2::setXoverListDemanded(bool demanded)
{
    if (demanded == m_xoverListDemanded)
        return;
    m_xoverListDemanded = demanded;
    // While the state is Syncing no second read is started, and ending the demand keeps the list
    // already read.
    if (demanded && m_xoverListSyncState == OutOfSync)
        retrieveXoverList();
}

void PresetListSyncerAmp2::whenXoverListInSync(std::function<void()> onReady,
                                               std::function<void(AbstractRequest::FailureReason)> onFailed)
{
    if (m_xoverListSyncState == InSync) {
        if (onReady)
            runCallback(logPrefix(), onReady);
        return;
    }
    AbstractRequest *query = m_xoverListQuery;
    // A finished request may still exist until it is deleted, but would never signal again, so a
    // new read is started.
    if (!query || query->isFinished())
        query = retrieveXoverList();
    // The state is checked again instead of calling onReady directly: if a newer read has begun
    // meanwhile, the caller waits for that one. The handler that sets InSync was connected earlier
    // and so runs first.
    connect(query, &AbstractRequest::finished, this,
            guarded([this, onReady, onFailed]() { whenXoverListInSync(onReady, onFailed); }));
    connect(query, &AbstractRequest::failed, this, [this, onFailed](AbstractRequest::FailureReason reason) {
        if (onFailed)
            runCallback(logPrefix(), [&]() { onFailed(reason); });
    });
}

RetrieveXoverPresetInfoListRequest *PresetListSyncerAmp2::xoverListQuery() const
{
    return m_xoverListQuery.data();
}

void PresetListSyncerAmp2::setXoverListSyncState(int state)
{
    if (state == m_xoverListSyncState)
        return;
    m_xoverListSyncState = state;
    emit xoverListSyncStateChanged();
}

} // namespace Pxa
