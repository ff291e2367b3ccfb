#include "pxa/link/tftpserverprotocol.h"

#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {
constexpr quint16 OpcodeData = 3;
constexpr quint16 OpcodeAck = 4;
constexpr int AckSize = 4;
} // namespace

TftpServerProtocol::TftpServerProtocol(const QHostAddress &peer, quint16 peerPort, const QByteArray *data,
                                       const QHostAddress &serverAddress, QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_data(data)
    , m_peer(peer)
    , m_peerPort(peerPort)
    , m_nBlocks(int(data->size() / BlockSize + 1))
    , m_resendTimer(new QTimer(this))
{
    qCDebug(lcLink).noquote() << "Started TftpServerProtocol, preparing to send" << m_nBlocks << "blocks.";
    if (!m_socket->bind(serverAddress, 0, QUdpSocket::DontShareAddress)) {
        qCWarning(lcLink).noquote() << "Failed to bind TFTP transfer socket on" << serverAddress.toString() << ":"
                                    << m_socket->errorString();
        // Reported once the server has connected to the signal.
        m_done = true;
        QMetaObject::invokeMethod(this, [this] { emit failed(this); }, Qt::QueuedConnection);
        return;
    }
    m_resendTimer->setInterval(ResendIntervalMs);
    connect(m_socket, &QUdpSocket::readyRead, this, &TftpServerProtocol::processAck);
    connect(m_resendTimer, &QTimer::timeout, this, &TftpServerProtocol::sendBlock);
    sendData(1);
    m_resendTimer->start();
}

void TftpServerProtocol::sendBlock()
{
    if (m_done)
        return;
    const int block = m_lastAcked + 1;
    if (++m_sendCount > MaxResends) {
        qCWarning(lcLink).noquote() << "Maximum number of resends reached at block #" << block << ". Giving up.";
        m_resendTimer->stop();
        m_done = true;
        emit failed(this);
        return;
    }
    sendData(block);
}

void TftpServerProtocol::sendData(int block)
{
    char packet[4 + BlockSize];
    qToBigEndian<quint16>(OpcodeData, packet);
    qToBigEndian<quint16>(quint16(block), packet + 2);
    const qint64 offset = qint64(block - 1) * BlockSize;
    const qint64 length = std::max<qint64>(0, std::min<qint64>(BlockSize, m_data->size() - offset));
    if (length > 0)
        std::memcpy(packet + 4, m_data->constData() + offset, size_t(length));
    if (m_socket->writeDatagram(packet, 4 + length, m_peer, m_peerPort) != 4 + length)
        qCWarning(lcLink).noquote() << "Failed to send block #" << block << "to" << m_peer.toString() << ":"
                                    << m_socket->errorString();
}

void TftpServerProtocol::processAck()
{
    while (m_socket->hasPendingDatagrams()) {
        char bytes[AckSize];
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = m_socket->readDatagram(bytes, sizeof bytes, &sender, &senderPort);
        if (size < 0)
            break;
        if (m_done)
            continue;
        if (sender != m_peer || senderPort != m_peerPort) {
            qCWarning(lcLink).noquote() << "Ignoring datagram from" << sender.toString() << ":" << senderPort
                                        << ", not the transfer's peer";
            continue;
        }
        handleDatagram(bytes, size);
    }
}

void TftpServerProtocol::handleDatagram(const char *bytes, qint64 size)
{
    if (size < AckSize || qFromBigEndian<quint16>(bytes) != OpcodeAck) {
        qCWarning(lcLink).noquote() << "Expecting ack, received unrecognised header:"
                                    << QByteArray(bytes, int(size)).toHex();
        return;
    }
    const int n = qFromBigEndian<quint16>(bytes + 2);
    if (n <= m_lastAcked) {
        qCDebug(lcLink).noquote() << "Received repeated ack for block #" << n << ". Ignoring.";
        return;
    }
    if (n > m_lastAcked + 1) {
        qCWarning(lcLink).noquote() << "Received ack for unsent block #" << n << ". Ignoring.";
        return;
    }
    m_lastAcked = quint16(n);
    emit progressed(this, double(n) / m_nBlocks);
    if (n < m_nBlocks) {
        sendData(n + 1);
        m_sendCount = 0;
        m_resendTimer->start();
    } else {
        qCDebug(lcLink).noquote() << "Transfer finished.";
        m_resendTimer->stop();
        m_done = true;
        emit finished(this);
    }
}

} // namespace Pxa
