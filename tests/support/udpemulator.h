#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>

class QUdpSocket;

namespace Emu {

class EmulatedDevice;

// Emulated devices on loopback: one device per address 127.0.0.N, all on the
// same device port (given, or picked by the system for the first device).
class UdpEmulator : public QObject
{
    Q_OBJECT
public:
    explicit UdpEmulator(quint16 devicePort = 0, QObject *parent = nullptr);
    ~UdpEmulator() override;

    // A device answering on 127.0.0.n; null when the address cannot be bound.
    EmulatedDevice *addDevice(int n, quint32 uniqueId, int protocolVersionIndex = 1);
    EmulatedDevice *device(int n) const { return m_devices.value(n).device; }
    static QHostAddress address(int n) { return QHostAddress(quint32((127u << 24) | quint32(n))); }
    QList<QHostAddress> addresses() const;
    quint16 port() const { return m_port; }

private:
    struct Entry
    {
        EmulatedDevice *device = nullptr;
        QUdpSocket *socket = nullptr;
    };
    quint16 m_port;
    QMap<int, Entry> m_devices;
};

} // namespace Emu
