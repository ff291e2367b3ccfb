#include "support/tftpclient.h"

#include <QtEndian>

namespace Emu {

namespace {
enum Opcode : quint16 { RRQ = 1, DATA = 3, ACK = 4, ERROR = 5 };

QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian<quint16>(v, b.data());
    return b;
}
} // namespace

TftpClient::TftpClient(const QHostAddress &localAddress, QObject *parent)
    : QObject(parent), m_localAddress(localAddress), m_socket(this), m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TftpClient::onTimeout);
    connect(&m_socket, &QUdpSocket::readyRead, this, &TftpClient::onReadyRead);
}

bool TftpClient::fetch(const QHostAddress &server, quint16 port, const QByteArray &fileName)
{
    if (m_busy)
        return false;
    if (m_socket.state() != QAbstractSocket::BoundState && !m_socket.bind(m_localAddress, 0))
        return false;
    m_busy = true;
    m_server = server;
    m_requestPort = port;
    m_transferPort = 0;
    m_expected = 1;
    m_data.clear();
    sendPacket(be16(RRQ) + fileName + '\0' + QByteArray("octet") + '\0', port);
    return true;
}

void TftpClient::sendPacket(const QByteArray &packet, quint16 port)
{
    m_lastSent = packet;
    m_lastPort = port;
    m_tries = 0;
    m_socket.writeDatagram(packet, m_server, port);
    m_timer.start();
}

void TftpClient::onTimeout()
{
    if (!m_busy)
        return;
    if (++m_tries > m_retries) {
        end(false, QStringLiteral("no answer from the server"));
        return;
    }
    m_socket.writeDatagram(m_lastSent, m_server, m_lastPort);
    m_timer.start();
}

void TftpClient::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        QByteArray packet(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = m_socket.readDatagram(packet.data(), packet.size(), &sender, &senderPort);
        if (size < 4 || !m_busy || sender != m_server)
            continue;
        packet.truncate(int(size));
        if (m_transferPort != 0 && senderPort != m_transferPort)
            continue; // not our transfer
        const quint16 opcode = qFromBigEndian<quint16>(packet.constData());
        if (opcode == ERROR) {
            end(false, QStringLiteral("error %1 from the server").arg(qFromBigEndian<quint16>(packet.constData() + 2)));
            return;
        }
        if (opcode != DATA)
            continue;
        if (m_transferPort == 0)
            m_transferPort = senderPort;
        const quint16 block = qFromBigEndian<quint16>(packet.constData() + 2);
        if (block == quint16(m_expected - 1)) {
            sendPacket(be16(ACK) + be16(block), m_transferPort); // our acknowledgement was lost
            continue;
        }
        if (block != m_expected)
            continue;
        const QByteArray data = packet.mid(4);
        m_data.append(data);
        sendPacket(be16(ACK) + be16(block), m_transferPort);
        ++m_expected;
        if (data.size() < BlockSize) {
            end(true);
            return;
        }
    }
}

void TftpClient::end(bool ok, const QString &why)
{
    m_timer.stop();
    m_busy = false;
    if (ok)
        emit finished(m_data);
    else
        emit failed(why);
}

} // namespace Emu
