#include "support/udpemulator.h"

#include <QThread>
#include <QUdpSocket>

#include "support/emulateddevice.h"

namespace Emu {

namespace {
// Where a device answers: whoever spoke to it last, as a device behind one
// address does.
struct Peer
{
    QHostAddress address;
    quint16 port = 0;
};

// Takes one datagram: the socket signals readyRead again while more are
// pending. It is read once, into the emulator's buffer.
void readDatagram(QUdpSocket *socket, QByteArray &buffer, Peer &peer, EmulatedDevice *device)
{
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 size = socket->readDatagram(buffer.data(), buffer.size(), &sender, &senderPort);
    if (size < 0)
        return;
    peer.address = sender;
    peer.port = senderPort;
    device->setPeerAddress(sender);
    device->receive(QByteArray(buffer.constData(), int(size)));
}
} // namespace

UdpEmulator::UdpEmulator(quint16 devicePort, QObject *parent)
    : QObject(parent), m_port(devicePort), m_receiveBuffer(65536, Qt::Uninitialized)
{
}

UdpEmulator::~UdpEmulator()
{
    // Devices and sockets go in the thread that serves them.
    run([this] {
        for (const Entry &e : qAsConst(m_devices)) {
            e.device->setSender(nullptr);
            delete e.socket;
            delete e.device;
        }
    });
    m_devices.clear();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
}

bool UdpEmulator::runInOwnThread()
{
    if (m_thread || parent() || !m_devices.isEmpty() || thread() != QThread::currentThread())
        return false;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("UdpEmulator"));
    moveToThread(m_thread);
    m_thread->start();
    return true;
}

void UdpEmulator::run(const std::function<void()> &f)
{
    if (!m_thread || QThread::currentThread() == m_thread)
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

QList<QHostAddress> UdpEmulator::addresses() const
{
    QList<QHostAddress> r;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it)
        r.append(QHostAddress(it.key()));
    return r;
}

EmulatedDevice *UdpEmulator::device(const QHostAddress &address) const
{
    return m_devices.value(address.toIPv4Address()).device;
}

EmulatedDevice *UdpEmulator::addDevice(int n, quint32 uniqueId, int protocolVersionIndex)
{
    if (n < 1 || n > 254)
        return nullptr;
    return addDevice(address(n), uniqueId, protocolVersionIndex);
}

EmulatedDevice *UdpEmulator::addDevice(const QHostAddress &address, quint32 uniqueId, int protocolVersionIndex)
{
    bool ipv4 = false;
    const quint32 key = address.toIPv4Address(&ipv4);
    if (!ipv4 || (key >> 24) != 127u || m_devices.contains(key))
        return nullptr;
    Entry e;
    run([&] { e = createDevice(address, uniqueId, protocolVersionIndex); });
    if (!e.device)
        return nullptr;
    m_devices.insert(key, e);
    return e.device;
}

UdpEmulator::Entry UdpEmulator::createDevice(const QHostAddress &address, quint32 uniqueId,
                                             int protocolVersionIndex)
{
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address, m_port)) {
        delete socket;
        return Entry();
    }
    if (m_port == 0)
        m_port = socket->localPort();
    auto *device = new EmulatedDevice(uniqueId, protocolVersionIndex, this);
    device->setSeed(uniqueId);
    device->setAddress(address);
    auto peer = std::make_shared<Peer>();
    connect(socket, &QUdpSocket::readyRead, device,
            [this, socket, device, peer] { readDatagram(socket, m_receiveBuffer, *peer, device); });
    device->setSender([socket, peer](const QByteArray &p) {
        if (!peer->address.isNull())
            socket->writeDatagram(p, peer->address, peer->port);
    });
    return Entry{device, socket};
}

} // namespace Emu
