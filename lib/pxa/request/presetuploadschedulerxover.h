#pragma once

#include <QVector>
#include <functional>

#include "pxa/request/presetuploadscheduler.h"

namespace Pxa {

// Chooses crossover preset slots over all banks: bank 0 first, each bank
// from index 0 to 255.
class PresetUploadSchedulerXover : public PresetUploadScheduler
{
public:
    // usedSlots gives the slots of the device's crossover preset list.
    explicit PresetUploadSchedulerXover(std::function<QVector<Index>()> usedSlots);

protected:
    Index chooseIndex(quint8 up) override;

private:
    std::function<QVector<Index>()> m_usedSlots;
};

} // namespace Pxa
