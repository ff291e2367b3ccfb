#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace Pxa {

// The error a version-2 device reports with its ERR flag: a 16-bit code and
// 16 bits of flags.
class DeviceErrorCode
{
public:
    enum Code : quint16 {
        BadRequest = 1,
        UnknownResource = 2,
        Busy = 3,
        OutOfResource = 4,
        Internal = 5,
        InconsistentBootloader = 6,
        SyncLost = 7,
        NoErrorCode = 0xFFFF,
    };

    DeviceErrorCode() = default;
    // Built from a number: code = the number, flags 0.
    explicit DeviceErrorCode(int number) : code(static_cast<quint16>(number)) {}
    DeviceErrorCode(quint16 c, quint16 f) : code(c), flags(f) {}
    // Read from the first four payload bytes; fewer bytes give "no error code".
    static DeviceErrorCode fromPayload(const QByteArray &payload);

    QByteArray toBytes() const;
    QString toString() const;
    bool flag(int bit) const { return bit >= 0 && bit < 16 && (flags >> bit) & 1u; }

    bool operator==(const DeviceErrorCode &o) const { return code == o.code && flags == o.flags; }
    bool operator!=(const DeviceErrorCode &o) const { return !(*this == o); }

    quint16 code = NoErrorCode;
    quint16 flags = 0;
};

} // namespace Pxa
