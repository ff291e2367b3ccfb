/*
 * Builds the message texts of the two preset errors and passes them to Exception.
 */
#include "pxa/image/imageerrors.h"

namespace Pxa {

// The number becomes a string first so that one arg call fills both places, and a "%1" inside text
// stays literal.
PresetUnprocessingError::PresetUnprocessingError(int number, const QString &text)
    : Exception(QStringLiteral("Error unprocessing \"%1\" preset parts: %2").arg(QString::number(number), text))
{
}

PresetIncompatible::PresetIncompatible(const QString &preset, const QString &device, const QString &reason)
    : Exception(QStringLiteral("Preset \"%1\" is not compatible to Device \"%2\": %3").arg(preset, device, reason))
{
}

} // namespace Pxa
