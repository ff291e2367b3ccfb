#include "pxa/devices/deviceserrors.h"

namespace Pxa {

ExtensionReplaceFailed::ExtensionReplaceFailed(const QString &text)
    : Exception(QStringLiteral("Failed to replace extension: %1.").arg(text))
{
}

} // namespace Pxa