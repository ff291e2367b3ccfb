/*
 * Puts the given text, such as a scheduler's class name, in front of a fixed message.
 */
#include "pxa/request/requesterrors.h"

namespace Pxa {

SchedulePresetIdxFailed::SchedulePresetIdxFailed(const QString &text)
    : Exception(QStringLiteral("%1 failed to find free PresetIndex").arg(text))
{
}

} // namespace Pxa
