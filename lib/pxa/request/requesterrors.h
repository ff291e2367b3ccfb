#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of requests.

class SchedulePresetIdxFailed : public Exception
{
public:
    explicit SchedulePresetIdxFailed(const QString &text);
};

} // namespace Pxa
