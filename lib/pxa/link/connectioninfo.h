#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QSerialPortInfo>
#include <QString>

namespace Pxa {

// How a device is reached: an IP address or a serial port. A serial port is
// identified by its system location, so that ports that the system does not
// enumerate (pseudo-terminals) work as well.
class ConnectionInfo
{
public:
    ConnectionInfo() = default;
    ConnectionInfo(const QHostAddress &address); // NOLINT: implicit on purpose
    ConnectionInfo(const QSerialPortInfo &port); // NOLINT
    // A serial port given by its system location, e.g. "/dev/ttyUSB0" or a pty.
    static ConnectionInfo fromSerialLocation(const QString &systemLocation);

    QHostAddress address;
    QSerialPortInfo serialPort;

    bool isSerial() const { return !m_serialLocation.isEmpty(); }
    bool isIp() const { return !address.isNull(); }
    QString serialLocation() const { return m_serialLocation; }
    // The port name ("ttyUSB0") of a serial connection.
    QString serialPortName() const;

    bool operator==(const ConnectionInfo &other) const;
    bool operator!=(const ConnectionInfo &other) const { return !(*this == other); }

    QString toString() const;

private:
    QString m_serialLocation;
};

uint qHash(const ConnectionInfo &info, uint seed = 0);

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::ConnectionInfo)
