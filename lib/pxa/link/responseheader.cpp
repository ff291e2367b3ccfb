#include "pxa/link/responseheader.h"

#include <QtEndian>

namespace Pxa {

namespace {
template<typename T>
T le(const QByteArray &b, int offset)
{
    if (offset + int(sizeof(T)) > b.size())
        return 0;
    return qFromLittleEndian<T>(b.constData() + offset);
}
} // namespace

quint16 ResponseHeader::status() const
{
    return le<quint16>(m_packet, 2);
}

bool ResponseHeader::flag(int bit) const
{
    return bit >= 0 && bit < 16 && ((status() >> bit) & 1u);
}

quint32 ResponseHeader::uniqueId() const
{
    return le<quint32>(m_packet, 4);
}

quint16 ResponseHeader::seqNumber() const
{
    return le<quint16>(m_packet, 8);
}

int ResponseHeader::type() const
{
    return le<quint16>(m_packet, 0);
}

QString ResponseHeader::toString() const
{
    return QStringLiteral("V1Response(type=0x%1, status=0b%2, uniqueId=0x%3, seqNumber=0x%4)")
        .arg(type(), 0, 16)
        .arg(status(), 0, 2)
        .arg(uniqueId(), 0, 16)
        .arg(seqNumber(), 0, 16);
}

} // namespace Pxa
