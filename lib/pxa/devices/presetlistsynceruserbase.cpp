/*
 * Implements the syncer's hooks for devices with a single list of user presets, whose indexes have
 * the up flag clear. Uploads reserve a slot from the scheduler, confirm it when they end and then
 * read the whole list again, unless the caller defers that.
 */
#include "pxa/devices/presetlistsynceruserbase.h"

#include "pxa/request/presetuploadschedulerbank0.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

PresetListSyncerUserBase::PresetListSyncerUserBase(Device *device)
    : PresetListSyncer(device)
    , m_userPresetScheduler(new PresetUploadSchedulerBank0([this]() { return presetList(); }))
{
    // The signal comes after the new list is stored, so the scheduler commits against up-to-date
    // contents.
    connect(this, &PresetListSyncer::retrievedPresetList, this, [this]() { m_userPresetScheduler->commit(); });
}

PresetListSyncerUserBase::~PresetListSyncerUserBase() = default;

PresetInfoList::Index PresetListSyncerUserBase::currentPresetIndex(const DeviceData &data) const
{
    return Index(data.currentPresetIndex(), false, 0);
}

PresetInfoList::Index PresetListSyncerUserBase::reserveUploadIndex(const Index &hint)
{
    // Only the hint's index byte counts; its up flag is ignored.
    return m_userPresetScheduler->schedule(hint.index);
}

void PresetListSyncerUserBase::afterErase(SimpleCommandRequest *request, const Index &idx, bool deferRefresh)
{
    Q_UNUSED(idx);
    // A deferred erase starts no read, so the caller must read the list after its last erase.
    if (!deferRefresh)
        attach(request, retrievePresetList());
}

void PresetListSyncerUserBase::afterReorder(SimpleCommandRequest *request)
{
    attach(request, retrievePresetList());
}

void PresetListSyncerUserBase::watchUpload(SubmitPresetRequest *request, bool deferRefresh)
{
    if (!request)
        return;
    // Copied now, because the request deletes itself after it ends.
    const Index idx = request->idx();
    auto uploadEnded = [this, idx, deferRefresh]() {
        // A failed upload may still have changed the slot: the list is read
        // again either way.
        m_userPresetScheduler->confirm(idx);
        if (!deferRefresh)
            retrievePresetList();
    };
    connect(request, &AbstractRequest::finished, this, guarded(uploadEnded));
    connect(request, &AbstractRequest::failed, this, guarded(uploadEnded));
}

void PresetListSyncerUserBase::refreshAll()
{
    retrievePresetList();
    // Sent as soon as the read has started, so slots may still see the old list.
    emit activePresetChanged();
}

} // namespace Pxa
