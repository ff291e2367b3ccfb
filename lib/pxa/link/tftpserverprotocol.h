#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QTimer;
class QUdpSocket;

namespace Pxa {

// One TFTP transfer of the served file to one peer, from a socket of its own
// (bound to the server's address on a port the system picks). Block n carries
// the bytes (n - 1) * 512 up to n * 512; a file takes size / 512 + 1 blocks,
// so the last one is shorter than 512 bytes, possibly empty. Each block is
// sent once and resent every 500 ms while its acknowledgement is missing, at
// most five times; the transfer fails 3000 ms after its last progress.
//
// Only datagrams from the peer's address and port count; anything else that
// reaches the socket, and datagrams shorter than an acknowledgement, are
// ignored.
class TftpServerProtocol : public QObject
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 512;
    static constexpr int ResendIntervalMs = 500;
    static constexpr int MaxResends = 5;

    // Starts the transfer at once. data belongs to the server, which outlives
    // the transfer; it is read, never copied.
    TftpServerProtocol(const QHostAddress &peer, quint16 peerPort, const QByteArray *data,
                       const QHostAddress &serverAddress, QObject *parent);

    QHostAddress peer() const { return m_peer; }
    quint16 peerPort() const { return m_peerPort; }
    int blockCount() const { return m_nBlocks; }

public slots:
    void processAck();
    void sendBlock();

signals:
    void finished(Pxa::TftpServerProtocol *protocol);
    void failed(Pxa::TftpServerProtocol *protocol);
    void progressed(Pxa::TftpServerProtocol *protocol, double fraction);

private:
    void sendData(int block);
    void handleDatagram(const char *bytes, qint64 size);

    QUdpSocket *m_socket;
    const QByteArray *m_data;
    QHostAddress m_peer;
    quint16 m_peerPort;
    int m_nBlocks;
    quint16 m_lastAcked = 0;
    QTimer *m_resendTimer;
    int m_sendCount = 0;
    bool m_done = false;
};

} // namespace Pxa
