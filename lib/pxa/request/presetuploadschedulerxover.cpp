/*
 * Picks the first crossover slot that is neither listed by the device nor reserved in the base
 * class, and throws when all 65536 are taken. The up argument has no effect: candidates carry
 * false.
 */
#include "pxa/request/presetuploadschedulerxover.h"

#include "pxa/request/requesterrors.h"

namespace Pxa {

PresetUploadSchedulerXover::PresetUploadSchedulerXover(std::function<QVector<Index>()> usedSlots)
    : m_usedSlots(std::move(usedSlots))
{
}

PresetUploadScheduler::Index PresetUploadSchedulerXover::chooseIndex(quint8 up)
{
    Q_UNUSED(up);
    QSet<Index> used;
    if (m_usedSlots) {
        for (const Index &idx : m_usedSlots())
            used.insert(idx);
    }
    // The counters are int because a quint8 wraps after 255 and would never end the loop.
    for (int bank = 0; bank <= 255; ++bank) {
        for (int i = 0; i <= 255; ++i) {
            const Index candidate(static_cast<quint8>(i), false, static_cast<quint8>(bank));
            if (!used.contains(candidate) && !scheduled().contains(candidate))
                return candidate;
        }
    }
    throw SchedulePresetIdxFailed(QStringLiteral("PresetUploadSchedulerXover"));
}

} // namespace Pxa
