#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/request/abstractrequest.h"

namespace Pxa {

class PresetUploadSchedulerBank0;
class PresetUploadSchedulerXover;
class RetrieveXoverPresetInfoListRequest;

// The preset-list syncer of second-generation amplifiers. Besides the user
// presets (up set) they hold crossover presets (up clear), whose list is
// read only while someone demands it.
class PresetListSyncerAmp2 : public PresetListSyncer
{
    Q_OBJECT
public:
    // States of the crossover list, numbered like the sync managers' link states.
    enum XoverListState {
        InSync = 0,
        Syncing = 1,
        OutOfSync = 2,
    };

    explicit PresetListSyncerAmp2(Device *device);
    ~PresetListSyncerAmp2() override;

    // Reads the crossover list and the preset list.
    AbstractRequest *retrievePresetList() override;
    Index currentPresetIndex(const DeviceData &data) const override;
    void refreshAll() override;

    AbstractRequest *retrieveXoverList();
    void setXoverListDemanded(bool demanded);
    // Calls onReady once the crossover list is in step (at once when it is),
    // or onFailed with the reason the read failed.
    void whenXoverListInSync(std::function<void()> onReady,
                             std::function<void(AbstractRequest::FailureReason)> onFailed);

    const XoverPresetInfoList &xoverPresetInfoList() const { return m_xoverPresetInfoList; }
    int xoverListSyncState() const { return m_xoverListSyncState; }
    bool isXoverListDemanded() const { return m_xoverListDemanded; }
    RetrieveXoverPresetInfoListRequest *xoverListQuery() const;
    PresetUploadSchedulerBank0 *userPresetScheduler() const { return m_userPresetScheduler.get(); }
    PresetUploadSchedulerXover *xoverPresetScheduler() const { return m_xoverPresetScheduler.get(); }

signals:
    void xoverListSyncStateChanged();
    void retrievedXoverList();

protected:
    // A hint whose index byte is not 0 reserves a user-preset slot with that
    // byte as "up" flag; 0 reserves a crossover slot.
    Index reserveUploadIndex(const Index &hint) override;
    void afterErase(SimpleCommandRequest *request, const Index &idx, bool deferRefresh) override;
    void afterReorder(SimpleCommandRequest *request) override;
    void watchUpload(SubmitPresetRequest *request, bool deferRefresh) override;

private:
    void setXoverListSyncState(int state);
    // A crossover preset changed: read the list again when someone needs it.
    AbstractRequest *xoverPresetChanged();

    XoverPresetInfoList m_xoverPresetInfoList;
    QPointer<RetrieveXoverPresetInfoListRequest> m_xoverListQuery;
    bool m_xoverListDemanded = false;
    int m_xoverListSyncState = OutOfSync;
    std::unique_ptr<PresetUploadSchedulerBank0> m_userPresetScheduler;
    std::unique_ptr<PresetUploadSchedulerXover> m_xoverPresetScheduler;
};

} // namespace Pxa
