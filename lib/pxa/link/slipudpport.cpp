#include "pxa/link/slipudpport.h"

#include <QDebug>
#include <QtEndian>

#include "pxa/core/logcategories.h"
#include "pxa/link/slipdecoder.h"
#include "pxa/link/slipport.h"

namespace Pxa {

SlipUdpPort::SlipUdpPort(const QSerialPortInfo &port, quint16 ownPort, QObject *parent)
    : QObject(parent), m_port(new SlipPort(port, this)), m_ownPort(ownPort)
{
    setUp();
}

SlipUdpPort::SlipUdpPort(const QString &systemLocation, quint16 ownPort, QObject *parent)
    : QObject(parent), m_port(new SlipPort(systemLocation, this)), m_ownPort(ownPort)
{
    setUp();
}

void SlipUdpPort::setUp()
{
    connect(m_port, &SlipPort::packetReceived, this, &SlipUdpPort::onFrame);
    connect(m_port, &SlipPort::error, this, &SlipUdpPort::error);
}

bool SlipUdpPort::isOpen() const
{
    return m_port->isOpen();
}

quint16 SlipUdpPort::onesComplementSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    const int n = bytes.size();
    for (int i = 0; i + 1 < n; i += 2)
        sum += (quint32(quint8(bytes[i])) << 8) | quint8(bytes[i + 1]);
    if (n % 2)
        sum += quint32(quint8(bytes[n - 1])) << 8;
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(sum);
}

QByteArray SlipUdpPort::makeDatagram(const QByteArray &data, quint16 sourcePort, quint16 destinationPort)
{
    QByteArray frame(UdpHeaderSize, '\0');
    qToBigEndian<quint16>(sourcePort, frame.data());
    qToBigEndian<quint16>(destinationPort, frame.data() + 2);
    qToBigEndian<quint16>(static_cast<quint16>(UdpHeaderSize + data.size()), frame.data() + 4);
    frame.append(data);
    quint16 checksum = static_cast<quint16>(~onesComplementSum(frame));
    if (checksum == 0)
        checksum = 0xFFFF;
    qToBigEndian<quint16>(checksum, frame.data() + 6);
    return frame;
}

std::optional<SlipUdpPort::Datagram> SlipUdpPort::checkDatagram(const QByteArray &frame, quint16 ownPort)
{
    if (frame.size() < UdpHeaderSize)
        return std::nullopt;
    const char *d = frame.constData();
    const quint16 destination = qFromBigEndian<quint16>(d + 2);
    if (destination != ownPort) {
        qCDebug(lcLink).noquote() << "Ignoring packet on port" << destination;
        return std::nullopt;
    }
    const quint16 length = qFromBigEndian<quint16>(d + 4);
    if (length != frame.size()) {
        qCDebug(lcLink).noquote() << "Ignoring packet with wrong length header:" << length << ", actual size is"
                           << frame.size();
        return std::nullopt;
    }
    if (qFromBigEndian<quint16>(d + 6) != 0) {
        const quint16 sum = onesComplementSum(frame);
        if (sum != 0xFFFF) {
            const quint16 swapped = static_cast<quint16>((sum >> 8) | (sum << 8));
            qCDebug(lcLink).noquote() << QStringLiteral("Bad UDP checksum (0x%1), dropping packet.").arg(swapped, 0, 16);
            return std::nullopt;
        }
    }
    return Datagram{frame.mid(UdpHeaderSize), qFromBigEndian<quint16>(d)};
}

void SlipUdpPort::send(const QByteArray &data, quint16 destinationPort)
{
    m_port->write(SlipDecoder::encode(makeDatagram(data, m_ownPort, destinationPort)));
}

void SlipUdpPort::onFrame(const QByteArray &frame)
{
    if (auto datagram = checkDatagram(frame, m_ownPort))
        emit packetReceived(datagram->data, datagram->sourcePort);
}

} // namespace Pxa
