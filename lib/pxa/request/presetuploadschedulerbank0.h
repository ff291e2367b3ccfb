#pragma once

#include <functional>

#include "pxa/request/presetuploadscheduler.h"

namespace Pxa {

// Chooses user-preset slots in bank 0, by "up" flag, from the device's
// preset list; the live slot 255 is never handed out.
class PresetUploadSchedulerBank0 : public PresetUploadScheduler
{
public:
    // presetList gives the device's current preset list (its syncer's).
    explicit PresetUploadSchedulerBank0(std::function<PresetInfoList()> presetList);

protected:
    Index chooseIndex(quint8 up) override;

private:
    std::function<PresetInfoList()> m_presetList;
};

} // namespace Pxa
