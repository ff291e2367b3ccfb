#pragma once

#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>

#include "pxa/link/slipdecoder.h"

namespace Pxa {

// One serial port at 115200 baud whose byte stream is cut into SLIP frames.
class SlipPort : public QObject
{
    Q_OBJECT
public:
    SlipPort(const QSerialPortInfo &port, QObject *parent = nullptr);
    // A port given by its system location (a pseudo-terminal, for instance).
    SlipPort(const QString &systemLocation, QObject *parent = nullptr);

    bool isOpen() const { return m_port->isOpen(); }
    // Writes bytes as they are (already SLIP-encoded).
    qint64 write(const QByteArray &bytes);

signals:
    void packetReceived(QByteArray frame);
    void error(QSerialPort::SerialPortError error);

private:
    void open();
    void onReadyRead();

    QSerialPort *m_port;
    SlipDecoder m_decoder;
};

} // namespace Pxa
