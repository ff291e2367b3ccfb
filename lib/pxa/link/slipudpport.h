#pragma once

#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <optional>

namespace Pxa {

class SlipPort;

// A UDP datagram (8-byte header and data, no IP header) in every SLIP frame of
// a serial port.
class SlipUdpPort : public QObject
{
    Q_OBJECT
public:
    static constexpr int UdpHeaderSize = 8;

    SlipUdpPort(const QSerialPortInfo &port, quint16 ownPort, QObject *parent = nullptr);
    SlipUdpPort(const QString &systemLocation, quint16 ownPort, QObject *parent = nullptr);

    void send(const QByteArray &data, quint16 destinationPort);
    bool isOpen() const;
    quint16 ownPort() const { return m_ownPort; }

    // The one's-complement sum of big-endian 16-bit words with end-around
    // carry (an odd last byte is the high byte of a final word).
    static quint16 onesComplementSum(const QByteArray &bytes);
    // UDP header (with checksum) and data.
    static QByteArray makeDatagram(const QByteArray &data, quint16 sourcePort, quint16 destinationPort);
    // The data of an acceptable datagram for ownPort, with its source port;
    // nothing (and a debug line) when the frame is to be dropped.
    struct Datagram
    {
        QByteArray data;
        quint16 sourcePort;
    };
    static std::optional<Datagram> checkDatagram(const QByteArray &frame, quint16 ownPort);

signals:
    void packetReceived(QByteArray data, ushort sourcePort);
    void error(QSerialPort::SerialPortError error);

private:
    void setUp();
    void onFrame(const QByteArray &frame);

    SlipPort *m_port;
    quint16 m_ownPort;
};

} // namespace Pxa
