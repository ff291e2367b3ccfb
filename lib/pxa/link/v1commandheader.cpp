#include "pxa/link/v1commandheader.h"

#include <QtEndian>

namespace Pxa {

namespace {
quint16 &counter()
{
    static quint16 next = 0;
    return next;
}

quint16 le16(const QByteArray &b, int offset)
{
    if (offset + 2 > b.size())
        return 0;
    return qFromLittleEndian<quint16>(b.constData() + offset);
}
} // namespace

V1CommandHeader::V1CommandHeader(const QByteArray &message, quint8 component)
    : m_message(message), m_component(component)
{
    m_message.resize(12);
}

quint16 V1CommandHeader::takeSequenceNumber()
{
    return counter()++;
}

quint16 V1CommandHeader::peekSequenceNumber()
{
    return counter();
}

void V1CommandHeader::setNextSequenceNumber(quint16 n)
{
    counter() = n;
}

QByteArray V1CommandHeader::makeMessage(quint16 type, quint16 status, quint8 p4, quint8 p5, quint8 p6,
                                        quint8 p7, quint16 value)
{
    QByteArray m(12, '\0');
    char *d = m.data();
    qToLittleEndian<quint16>(type, d);
    qToLittleEndian<quint16>(status, d + 2);
    d[4] = static_cast<char>(p4);
    d[5] = static_cast<char>(p5);
    d[6] = static_cast<char>(p6);
    d[7] = static_cast<char>(p7);
    qToLittleEndian<quint16>(value, d + 8);
    qToLittleEndian<quint16>(takeSequenceNumber(), d + 10);
    return m;
}

quint16 V1CommandHeader::status() const
{
    return le16(m_message, 2);
}

quint16 V1CommandHeader::value() const
{
    return le16(m_message, 8);
}

QByteArray V1CommandHeader::toByteArray() const
{
    if (m_component == NoPrefix)
        return m_message;
    QByteArray out;
    out.reserve(16);
    out.append(char(0xDB)).append(char(0xDA)).append(static_cast<char>(m_component)).append('\0');
    out.append(m_message);
    return out;
}

bool V1CommandHeader::flag(int bit) const
{
    return bit >= 0 && bit < 16 && ((status() >> bit) & 1u);
}

quint16 V1CommandHeader::seqNumber() const
{
    return le16(m_message, 10);
}

int V1CommandHeader::type() const
{
    return le16(m_message, 0);
}

QString V1CommandHeader::toString() const
{
    return QStringLiteral("V1Command(type=0x%1, status=0b%2, value=0x%3, seqNumber=0x%4)")
        .arg(type(), 0, 16)
        .arg(status(), 0, 2)
        .arg(value(), 0, 16)
        .arg(seqNumber(), 0, 16);
}

} // namespace Pxa
