#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

namespace Emu {

// The device side of a TFTP read (RFC 1350, octet mode), as a version-1
// bootloader fetches its firmware: a read request to the server's port, then
// each data block acknowledged until a block shorter than 512 bytes ends the
// file. Asynchronous; bound to the device's own address. A packet that is not
// answered in time is sent again, a few times at most.
class TftpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 512;

    explicit TftpClient(const QHostAddress &localAddress, QObject *parent = nullptr);

    // Each wait for the server's next packet, and how often a packet is sent again.
    void setTimeout(int milliseconds) { m_timer.setInterval(milliseconds); }
    void setRetries(int retries) { m_retries = retries; }

    // Asks server:port for the file; false when the local socket cannot be bound.
    bool fetch(const QHostAddress &server, quint16 port, const QByteArray &fileName);

    bool isBusy() const { return m_busy; }

signals:
    void finished(QByteArray data);
    void failed(QString why);

private:
    void onReadyRead();
    void onTimeout();
    void sendPacket(const QByteArray &packet, quint16 port);
    void end(bool ok, const QString &why = QString());

    QHostAddress m_localAddress;
    QUdpSocket m_socket;
    QTimer m_timer;
    QHostAddress m_server;
    quint16 m_requestPort = 0;
    quint16 m_transferPort = 0; // the server's transfer port, from its first data block
    quint16 m_expected = 1;
    QByteArray m_data;
    QByteArray m_lastSent;
    quint16 m_lastPort = 0;
    int m_retries = 5;
    int m_tries = 0;
    bool m_busy = false;
};

} // namespace Emu
