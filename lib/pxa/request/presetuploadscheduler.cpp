/*
 * Tracks reserved slots in two sets: schedule() adds what chooseIndex() picks, confirm() marks it
 * as ended, and commit() releases only the marked ones.
 */
#include "pxa/request/presetuploadscheduler.h"

namespace Pxa {

PresetUploadScheduler::~PresetUploadScheduler() = default;

PresetUploadScheduler::Index PresetUploadScheduler::schedule(quint8 up)
{
    const Index idx = chooseIndex(up);
    m_scheduled.insert(idx);
    return idx;
}

void PresetUploadScheduler::confirm(const Index &idx)
{
    // A slot that is not reserved is ignored.
    if (m_scheduled.contains(idx))
        m_confirmed.insert(idx);
}

void PresetUploadScheduler::commit()
{
    for (const Index &idx : qAsConst(m_confirmed))
        m_scheduled.remove(idx);
    m_confirmed.clear();
}

} // namespace Pxa
