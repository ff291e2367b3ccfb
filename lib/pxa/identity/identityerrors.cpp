/*
 * Builds the exception text that quotes a refused device name.
 */
#include "pxa/identity/identityerrors.h"

namespace Pxa {

IllegalDeviceName::IllegalDeviceName(const QString &name)
    : Exception(QStringLiteral("Illegal device name \"%1\".").arg(name))
{
}

} // namespace Pxa
