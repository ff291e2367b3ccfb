#include "pxa/link/connectioninfo.h"

#include <QHash>

namespace Pxa {

ConnectionInfo::ConnectionInfo(const QHostAddress &addr) : address(addr) {}

ConnectionInfo::ConnectionInfo(const QSerialPortInfo &port)
    : serialPort(port), m_serialLocation(port.systemLocation())
{
}

ConnectionInfo ConnectionInfo::fromSerialLocation(const QString &systemLocation)
{
    ConnectionInfo info;
    info.m_serialLocation = systemLocation;
    return info;
}

QString ConnectionInfo::serialPortName() const
{
    if (!serialPort.isNull())
        return serialPort.portName();
    static const QString dev = QStringLiteral("/dev/");
    return m_serialLocation.startsWith(dev) ? m_serialLocation.mid(dev.size()) : m_serialLocation;
}

bool ConnectionInfo::operator==(const ConnectionInfo &other) const
{
    return address == other.address && m_serialLocation == other.m_serialLocation;
}

QString ConnectionInfo::toString() const
{
    if (isSerial())
        return serialPortName();
    return address.toString();
}

uint qHash(const ConnectionInfo &info, uint seed)
{
    return qHash(info.address, seed) ^ qHash(info.serialLocation(), seed);
}


} // namespace Pxa
