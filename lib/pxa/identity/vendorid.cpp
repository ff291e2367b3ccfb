/*
 * Renders a vendor id as hexadecimal text, with words for the unset value in displayText() alone.
 */
#include "pxa/identity/vendorid.h"

namespace Pxa {

QString VendorId::toString() const
{
    return QStringLiteral("0x%1").arg(uint(m_value), 2, 16, QLatin1Char('0'));
}

QString VendorId::displayText() const
{
    return isSet() ? toString() : QStringLiteral("NOT SET");
}

QDebug operator<<(QDebug debug, VendorId id)
{
    // Restores the caller's spacing and quoting settings on return.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "VendorId(" << id.toString() << ')';
    return debug;
}

} // namespace Pxa
