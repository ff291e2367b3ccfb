/*
 * Classifies a raw packet by its length and leading bytes. The tests of detectHeaderType() run in
 * a fixed order and the first hit decides.
 */
#include "pxa/link/abstractheader.h"

#include <QtEndian>

#include "pxa/core/crc16.h"

namespace Pxa {

AbstractHeader::~AbstractHeader() = default;

QByteArray v1BlockDataMarker()
{
    static const QByteArray marker("\xDE\xAD\xBA\xBE\x08\x15\xFF", 7);
    return marker;
}

bool isBasicHeader(const QByteArray &bytes)
{
    return bytes.size() >= 12 && static_cast<quint8>(bytes.at(1)) == 0x01;
}

HeaderType detectHeaderType(const QByteArray &bytes)
{
    const int n = bytes.size();
    const char *d = bytes.constData();
    if (n >= 12 && static_cast<quint8>(d[1]) == 0x01)
        return HeaderType::V2Message;
    if (n >= 12 && qFromLittleEndian<quint16>(d) == 0xFEDC)
        return HeaderType::V1BlockTxResponse;
    if (n < 8)
        return HeaderType::Invalid;
    // Block data needs just 8 bytes, so it is tested before the 12-byte minimum of the rest.
    if (bytes.startsWith(v1BlockDataMarker()))
        return HeaderType::V1BlockData;
    if (n < 12)
        return HeaderType::Invalid;
    if (qFromLittleEndian<quint16>(d + 2) & 0x8000)
        return HeaderType::V1Response;
    // The checksum covers bytes 0 to 9 and is stored in bytes 10 and 11, low byte first.
    if (qFromLittleEndian<quint16>(d + 10) == Crc16CcittFalse::compute(d, 10))
        return HeaderType::V1Command;
    return HeaderType::Invalid;
}

} // namespace Pxa
