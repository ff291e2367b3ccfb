#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QUdpSocket>

#include "pxa/link/abstractdataexchanger.h"
#include "pxa/link/abstractdeprotocol.h"
#include "pxa/link/devicecommunicator.h"

namespace Pxa {

// The device communicator of devices on the IP network: one UDP socket per
// usable local interface address plus one extra socket, discovery every poll
// interval to each interface's broadcast address and to the watch list, and
// one protocol engine per device address, of the version the device announces.
class IpDataExchanger : public DeviceCommunicator, public AbstractDataExchanger
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultDevicePort = 5001;
    // The largest UDP payload over IPv4; longer datagrams cannot arrive.
    static constexpr int MaxDatagramSize = 65507;
    // Receive buffer asked of the system for every socket.
    static constexpr int ReceiveBufferSize = 2 << 20;

    // What a received datagram is (parsePacketInfo).
    struct PacketInfo
    {
        QHostAddress sender;
        quint16 seqNumber = 0;
        quint32 uniqueId = 0xFFFFFFFFu;
        bool hasUniqueId = false;
        bool isDiscoveryAnswer = false;
        int versionIndex = -1;
    };

    IpDataExchanger(const QHostAddress &listenAddress, int pingVersionIndex, QObject *parent = nullptr,
                    quint16 devicePort = DefaultDevicePort);
    ~IpDataExchanger() override;

    static bool isLocalInterfaceAddress(const QHostAddress &address);
    static PacketInfo parsePacketInfo(const QByteArray &datagram, const QHostAddress &sender);
    // The discovery message for a protocol version index and sequence number.
    static QByteArray discoveryMessage(int pingVersionIndex, quint16 pingSeq);

    quint16 devicePort() const { return m_devicePort; }
    bool isIpBusy(const QHostAddress &address) const;
    QUdpSocket *udpSocketForIpAddr(const QHostAddress &address);
    QUdpSocket *socketForCommand(const DeviceCommand &command);
    AbstractDEProtocol *engineFor(const QHostAddress &address) const { return m_engines.value(address).data(); }
    QList<QHostAddress> knownAddresses() const { return m_engines.keys(); }
    QList<QUdpSocket *> sockets() const;
    // What the receive loop does with one datagram that arrived on socket.
    void handleDatagram(QUdpSocket *socket, const QByteArray &datagram, const QHostAddress &sender);

    bool sendData(AbstractDEProtocol *engine, const QByteArray &bytes) override;
    bool isReadyToSend(AbstractDEProtocol *engine) override;
    void reportCmdSent(const DeviceCommand &command) override;
    void reportCmdTimedOut(const DeviceCommand &command) override;
    void prepareCommand(AbstractDEProtocol *engine, const DeviceCommand &command) override;

signals:
    void newProtocolStarted(QHostAddress address, uint uniqueId, int versionIndex);
    void onlineStateChanged(QHostAddress address, uint uniqueId, int versionIndex, bool online);

public slots:
    QHostAddress localIpForIpAddr(QHostAddress address);
    void queueCmd(Pxa::DeviceCommand command) override;
    void cancelCmd(Pxa::DeviceCommand command) override;
    void lockIp(QHostAddress address) override;
    void unlockIp(QHostAddress address) override;
    void init();
    void stopSendingPing();
    void setWatchlist(QList<QHostAddress> list);
    void poll();

private:
    struct SocketEntry
    {
        QNetworkAddressEntry entry; // empty for the extra socket
        QUdpSocket *socket;
    };
    struct BestSocket
    {
        int seq = -1;
        QPointer<QUdpSocket> socket;
    };

    void updateSockets();
    void registerSocket(const QNetworkAddressEntry &entry, QUdpSocket *socket);
    void sendPing();
    void readDatagrams(QUdpSocket *socket);
    void noteBestSocket(QUdpSocket *socket, const QHostAddress &address, quint16 seq);
    AbstractDEProtocol *engineForVersion(const QHostAddress &address, int versionIndex);
    void dispatch(const QByteArray &datagram, const PacketInfo &info);
    QHostAddress addressOf(const AbstractDEProtocol *engine) const;
    bool hasExtraSocket() const;

    quint16 m_pingSeq = 0;
    int m_pingVersionIndex;
    QHostAddress m_listenAddress;
    quint16 m_devicePort;
    QList<QHostAddress> m_watchlist;
    QList<SocketEntry> m_sockets;
    QHash<QHostAddress, QSharedPointer<AbstractDEProtocol>> m_engines;
    // The address of each engine in m_engines: every packet sent asks for it.
    QHash<const AbstractDEProtocol *, QHostAddress> m_addresses;
    QHash<const AbstractDEProtocol *, QPointer<QUdpSocket>> m_pinned;
    QHash<QHostAddress, BestSocket> m_best;
    QHash<QHostAddress, QPointer<QUdpSocket>> m_locked;
    QTimer *m_pollTimer = nullptr;
    QByteArray m_receiveBuffer;
};

} // namespace Pxa

Q_DECLARE_METATYPE(QHostAddress)
