/*
 * Formats the upload exceptions' messages while constructing the base; the values survive only as
 * text.
 */
#include "pxl/upload/uploaderrors.h"

namespace Pxl {

XoverEntryWithoutRow::XoverEntryWithoutRow(int entry, int group, int productLine)
    : Pxa::Exception(QStringLiteral("Crossover preset entry (%1, %2, %3) holds a device slot, not a project row")
                         .arg(entry)
                         .arg(group)
                         .arg(productLine))
{
}

PresetRowOutOfRange::PresetRowOutOfRange(int row)
    : Pxa::Exception(QStringLiteral("Preset row %1 does not fit a preset slot (0 to 255)").arg(row))
{
}

// The row is filled in before detail, so a "%1" inside detail stays literal text.
PresetRowFailed::PresetRowFailed(int row, const QString &detail)
    : Pxa::Exception(QStringLiteral("Preset row %1: %2").arg(row).arg(detail))
{
}

} // namespace Pxl
