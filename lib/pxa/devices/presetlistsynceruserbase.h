#pragma once

#include <memory>

#include "pxa/devices/presetlistsyncer.h"

namespace Pxa {

class PresetUploadSchedulerBank0;

// The preset-list syncer of every device but the second-generation
// amplifiers: one list of stored presets, new ones placed in bank 0.
class PresetListSyncerUserBase : public PresetListSyncer
{
    Q_OBJECT
public:
    explicit PresetListSyncerUserBase(Device *device);
    ~PresetListSyncerUserBase() override;

    Index currentPresetIndex(const DeviceData &data) const override;
    void refreshAll() override;

    PresetUploadSchedulerBank0 *userPresetScheduler() const { return m_userPresetScheduler.get(); }

protected:
    // Only the hint's index byte counts: it is the "up" flag of the slot to reserve.
    Index reserveUploadIndex(const Index &hint) override;
    void afterErase(SimpleCommandRequest *request, const Index &idx, bool deferRefresh) override;
    void afterReorder(SimpleCommandRequest *request) override;
    void watchUpload(SubmitPresetRequest *request, bool deferRefresh) override;

private:
    std::unique_ptr<PresetUploadSchedulerBank0> m_userPresetScheduler;
};

} // namespace Pxa
