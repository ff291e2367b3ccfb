// Datagrams as the IP exchanger's receive loop hands them on, from two device
// addresses, with commands of both protocol versions queued in between.
// Each packet's first byte says what it is: bits 0-1 the kind (0 a datagram,
// 1 a version-2 read, 2 a version-1 device-data read, 3 a version-1 preset
// write of the remaining bytes), bit 2 the device (127.0.0.2 or 127.0.0.3).
// What the exchanger sends goes to two sockets on those addresses that are
// never read.
#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

#include "fuzzpackets.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/v1devicecommandfactory.h"

namespace {

struct Wire
{
    QUdpSocket in;
    QUdpSocket sinkA;
    QUdpSocket sinkB;
    Wire()
    {
        in.bind(QHostAddress(QHostAddress::LocalHost), 0);
        sinkA.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        sinkB.bind(QHostAddress(QStringLiteral("127.0.0.3")), sinkA.localPort());
    }
};

Pxa::DeviceCommand v2Read(const QHostAddress &to, const QByteArray &body)
{
    auto h = QSharedPointer<Pxa::BasicHeader>::create();
    h->setType(body.isEmpty() ? 0x03 : quint8(body.at(0)));
    h->setFlag(Pxa::BasicHeader::EXP);
    h->setFlag(Pxa::BasicHeader::REQ);
    h->setSeqNumber(body.size() >= 3 ? qFromLittleEndian<quint16>(body.constData() + 1) : 0);
    h->appendPayload(QByteArray(4, '\0'));
    return Pxa::DeviceCommand(Pxa::ConnectionInfo(to), h, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    static Wire wire;
    const QHostAddress a(QStringLiteral("127.0.0.2"));
    const QHostAddress b(QStringLiteral("127.0.0.3"));
    {
        Pxa::IpDataExchanger ex(QHostAddress::LocalHost, 1, nullptr, wire.sinkA.localPort());
        for (const QByteArray &p : fuzzPackets(data, size)) {
            if (p.isEmpty())
                continue;
            const quint8 op = quint8(p.at(0));
            const QByteArray body = p.mid(1);
            const QHostAddress &device = (op & 4) ? b : a;
            Pxa::V1DeviceCommandFactory v1(Pxa::ConnectionInfo{device});
            switch (op & 3) {
            case 0:
                ex.handleDatagram(&wire.in, body, device);
                break;
            case 1:
                ex.queueCmd(v2Read(device, body));
                break;
            case 2:
                ex.queueCmd(v1.retrieveDeviceData().first());
                break;
            default:
                ex.queueCmd(v1.submitPreset(Pxa::PresetInfoList::Index(1, false, 0), body, 0));
                break;
            }
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
