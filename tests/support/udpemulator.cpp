#include "support/udpemulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include "support/emulateddevice.h"

namespace Emu {

UdpEmulator::UdpEmulator(quint16 devicePort, QObject *parent) : QObject(parent), m_port(devicePort) {}

UdpEmulator::~UdpEmulator()
{
    for (const Entry &e : qAsConst(m_devices))
        e.device->setSender(nullptr);
}

QList<QHostAddress> UdpEmulator::addresses() const
{
    QList<QHostAddress> r;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it)
        r.append(address(it.key()));
    return r;
}

EmulatedDevice *UdpEmulator::addDevice(int n, quint32 uniqueId, int protocolVersionIndex)
{
    if (m_devices.contains(n) || n < 1 || n > 254)
        return nullptr;
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address(n), m_port)) {
        delete socket;
        return nullptr;
    }
    if (m_port == 0)
        m_port = socket->localPort();
    auto *device = new EmulatedDevice(uniqueId, protocolVersionIndex, this);
    device->setSeed(uniqueId);
    auto peer = std::make_shared<QPair<QHostAddress, quint16>>();
    connect(socket, &QUdpSocket::readyRead, device, [socket, device, peer] {
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram d = socket->receiveDatagram();
            *peer = qMakePair(d.senderAddress(), quint16(d.senderPort()));
            device->receive(d.data());
        }
    });
    // Answers go to whoever spoke last, as a device behind one address does.
    device->setSender([socket, peer](const QByteArray &p) {
        if (!peer->first.isNull())
            socket->writeDatagram(p, peer->first, peer->second);
    });
    m_devices.insert(n, Entry{device, socket});
    return device;
}

} // namespace Emu
