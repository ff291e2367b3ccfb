#include "pxa/link/basicheader.h"

#include <QStringList>
#include <QtEndian>

namespace Pxa {

BasicHeader::BasicHeader() : m_bytes(HeaderSize, '\0')
{
    m_bytes[1] = 0x01;
}

BasicHeader::BasicHeader(const QByteArray &bytes) : m_bytes(bytes) {}

BasicHeader::~BasicHeader() = default;

void BasicHeader::ensureHeader()
{
    if (m_bytes.size() < HeaderSize)
        m_bytes.append(QByteArray(HeaderSize - m_bytes.size(), '\0'));
}

void BasicHeader::setType(quint8 t)
{
    ensureHeader();
    m_bytes[0] = static_cast<char>(t);
}

void BasicHeader::setTypeWithWord(quint8 t)
{
    setType(t);
    m_bytes.append(QByteArray(4, '\0'));
}

quint16 BasicHeader::flags() const
{
    return static_cast<quint16>(byteAt(2) | (byteAt(3) << 8));
}

void BasicHeader::setFlag(int bit, bool on)
{
    ensureHeader();
    quint16 f = flags();
    if (on)
        f = static_cast<quint16>(f | (1u << bit));
    else
        f = static_cast<quint16>(f & ~(1u << bit));
    qToLittleEndian<quint16>(f, m_bytes.data() + 2);
}

void BasicHeader::clearFlags()
{
    ensureHeader();
    qToLittleEndian<quint16>(0, m_bytes.data() + 2);
}

bool BasicHeader::flag(int bit) const
{
    return bit >= 0 && bit < 16 && ((flags() >> bit) & 1u);
}

void BasicHeader::setSeqNumber(quint16 n)
{
    ensureHeader();
    qToLittleEndian<quint16>(n, m_bytes.data() + 8);
}

void BasicHeader::setUniqueId(quint32 u)
{
    ensureHeader();
    qToLittleEndian<quint32>(u, m_bytes.data() + 4);
}

void BasicHeader::setComponent(quint8 c)
{
    ensureHeader();
    m_bytes[10] = static_cast<char>(c);
}

void BasicHeader::setActionNo(quint8 a)
{
    setFlag(ANS, true);
    m_bytes[11] = static_cast<char>(a);
}

quint8 BasicHeader::actionNo() const
{
    return byteAt(11);
}

void BasicHeader::appendPayload(const QByteArray &bytes)
{
    ensureHeader();
    m_bytes.append(bytes);
}

void BasicHeader::appendPayloadBytes(const char *data, int length)
{
    ensureHeader();
    m_bytes.append(data, length);
}

void BasicHeader::clearPayload()
{
    ensureHeader();
    m_bytes.truncate(HeaderSize);
}

void BasicHeader::insertPayloadWord(quint32 word)
{
    ensureHeader();
    char b[4];
    qToLittleEndian<quint32>(word, b);
    m_bytes.insert(HeaderSize, b, 4);
}

void BasicHeader::setError(const DeviceErrorCode &code)
{
    setFlag(ERR, true);
    m_bytes.append(code.toBytes());
}

std::optional<quint32> BasicHeader::payloadWord() const
{
    const int offset = HeaderSize + (flag(BLS) ? 4 : 0);
    if (m_bytes.size() < offset + 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
}

void BasicHeader::makeBlockMessage(quint16 blockNo, quint16 nBlocks, const QByteArray &data)
{
    const bool request = flag(REQ);
    clearPayload();
    setFlag(RES, true);
    setFlag(BLO, true);
    setFlag(EXP, !(request && blockNo == nBlocks));
    char b[4];
    qToLittleEndian<quint16>(blockNo, b);
    qToLittleEndian<quint16>(nBlocks, b + 2);
    m_bytes.append(b, 4);
    m_bytes.append(data);
}

DeviceErrorCode BasicHeader::errorCode() const
{
    if (!flag(ERR))
        return DeviceErrorCode();
    return DeviceErrorCode::fromPayload(payload());
}

quint32 BasicHeader::uniqueId() const
{
    if (m_bytes.size() < 8)
        return 0;
    return qFromLittleEndian<quint32>(m_bytes.constData() + 4);
}

quint16 BasicHeader::seqNumber() const
{
    return static_cast<quint16>(byteAt(8) | (byteAt(9) << 8));
}

quint8 BasicHeader::component() const
{
    return byteAt(10);
}

int BasicHeader::type() const
{
    return byteAt(0);
}

QByteArray BasicHeader::payload() const
{
    return m_bytes.mid(HeaderSize);
}

QString BasicHeader::flagNames(quint16 flags)
{
    static const char *const names[] = {"RES", "EXP", "REQ", "ERR", "BLS", "BLO", "WAI", "NTF", "ANS"};
    QStringList set;
    for (int bit = 0; bit < 9; ++bit)
        if (flags & (1u << bit))
            set << QLatin1String(names[bit]);
    return set.join(QLatin1Char('|'));
}

QString BasicHeader::toString() const
{
    return QStringLiteral("BH(type=0x%1 (%2), seq=0x%3, uid=0x%4, cpnt=%5)")
        .arg(type(), 0, 16)
        .arg(flagNames(flags()))
        .arg(seqNumber(), 0, 16)
        .arg(uniqueId(), 0, 16)
        .arg(component());
}


} // namespace Pxa
