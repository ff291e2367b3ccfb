#pragma once

#include <QSet>

#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {

// Hands out free preset slots for uploads whose slot the caller does not
// choose. A slot stays reserved from schedule() until the upload has ended
// (confirm) and the device's list has been read again (commit).
class PresetUploadScheduler
{
public:
    using Index = PresetInfoList::Index;

    virtual ~PresetUploadScheduler();

    // A free slot, now reserved; throws SchedulePresetIdxFailed when none is free.
    Index schedule(quint8 up);
    // The upload into a reserved slot has ended, successfully or not.
    void confirm(const Index &idx);
    // The device's list has been read again: ended uploads free their slots.
    void commit();

    const QSet<Index> &scheduled() const { return m_scheduled; }
    const QSet<Index> &confirmed() const { return m_confirmed; }

protected:
    virtual Index chooseIndex(quint8 up) = 0;

private:
    QSet<Index> m_scheduled;
    QSet<Index> m_confirmed;
};

} // namespace Pxa
