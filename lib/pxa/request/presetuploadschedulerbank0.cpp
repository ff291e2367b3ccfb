/*
 * Picks the lowest free slot of bank 0 for the given up flag, skipping slots in the device's list
 * and those still reserved in the base class: with 0 and 1 listed and 2 reserved, it returns 3. It
 * throws when 0 to 254 are all taken.
 */
#include "pxa/request/presetuploadschedulerbank0.h"

#include "pxa/request/requesterrors.h"

namespace Pxa {

PresetUploadSchedulerBank0::PresetUploadSchedulerBank0(std::function<PresetInfoList()> presetList)
    : m_presetList(std::move(presetList))
{
}

PresetUploadScheduler::Index PresetUploadSchedulerBank0::chooseIndex(quint8 up)
{
    const bool upFlag = up != 0;
    QSet<int> used;
    if (m_presetList) {
        const PresetInfoList list = m_presetList();
        // Only the list of component 0 is consulted; without components no slot counts as used.
        const int n = list.componentCount() > 0 ? list.count(0) : 0;
        for (int i = 0; i < n; ++i) {
            const Index idx = list.indexAt(i, 0);
            if (idx.up == upFlag && idx.bank == 0)
                used.insert(idx.index);
        }
    }
    for (int i = 0; i <= 254; ++i) {
        const Index candidate(static_cast<quint8>(i), upFlag, 0);
        if (!used.contains(i) && !scheduled().contains(candidate))
            return candidate;
    }
    throw SchedulePresetIdxFailed(QStringLiteral("PresetUploadSchedulerBank0"));
}

} // namespace Pxa
