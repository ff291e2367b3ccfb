#include "pxa/link/deviceerrorcode.h"

#include <QtEndian>

namespace Pxa {

DeviceErrorCode DeviceErrorCode::fromPayload(const QByteArray &payload)
{
    if (payload.size() < 4)
        return DeviceErrorCode();
    return DeviceErrorCode(qFromLittleEndian<quint16>(payload.constData()),
                           qFromLittleEndian<quint16>(payload.constData() + 2));
}

QByteArray DeviceErrorCode::toBytes() const
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint16>(code, b.data());
    qToLittleEndian<quint16>(flags, b.data() + 2);
    return b;
}

QString DeviceErrorCode::toString() const
{
    switch (code) {
    case BadRequest: return QStringLiteral("BAD_REQUEST");
    case UnknownResource: return QStringLiteral("UNKNOWN_RESOURCE");
    case Busy: return QStringLiteral("BUSY");
    case OutOfResource: return QStringLiteral("OUT_OF_RESOURCE");
    case Internal: return QStringLiteral("INTERNAL");
    case InconsistentBootloader: return QStringLiteral("INCONSISTENT_BOOTLOADER");
    case SyncLost: return QStringLiteral("SYNC_LOST");
    case NoErrorCode: return QStringLiteral("(no error code)");
    default: return QStringLiteral("UNKNOWN (%1)").arg(code);
    }
}

} // namespace Pxa
