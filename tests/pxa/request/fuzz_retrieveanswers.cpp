#include <QCoreApplication>
#include <QPointer>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/responseheader.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievepresetmappingrequest.h"
#include "pxa/request/retrievexoverpresetinfolistrequest.h"
#include "pxa/request/simplecommandrequest.h"

#include "support/requestfakes.h"
#include "support/fuzz/fuzzapp.h"

namespace {

constexpr quint32 Uid = 0x1234;

// The answer every command of the request gets: a version-2 message or a
// version-1 response, with the input as block data or as the header payload.
Pxa::AbstractHeaderPtr answerHeader(const Pxa::DeviceCommand &command, bool v1, quint8 type,
                                    const QByteArray &payload)
{
    if (v1) {
        QByteArray packet = QByteArray::fromHex("000000c0");
        char id[4];
        qToLittleEndian(Uid, id);
        packet.append(id, 4);
        packet.append(QByteArray::fromHex("0000"));
        packet.append(payload.left(2));
        return Pxa::AbstractHeaderPtr(new Pxa::ResponseHeader(packet));
    }
    auto header = QSharedPointer<Pxa::BasicHeader>::create();
    header->setType(type);
    header->setSeqNumber(static_cast<quint16>(command.seqNumber()));
    header->setUniqueId(Uid);
    header->setFlag(Pxa::BasicHeader::RES);
    header->appendPayload(payload);
    return header;
}

} // namespace

// Input: byte 0 the request kind (preset list, device data, preset mapping,
// crossover list, active preset, simple command); byte 1 its set-up: bit 0 a
// version-1 device, bit 1 the data as header payload rather than block
// data, bit 2 two components, bit 3 a device type of the old list layout;
// byte 2 the message type of the answer; the rest is the answer's data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    if (size < 3)
        return 0;
    const int kind = data[0] % 6;
    const bool v1 = data[1] & 0x01;
    const bool asPayload = data[1] & 0x02;
    const int components = (data[1] & 0x04) ? 2 : 1;
    const quint8 type = data[2];
    const QByteArray answer(reinterpret_cast<const char *>(data) + 3, static_cast<int>(size - 3));

    FakeCommunicator comm;
    Pxa::DirectlyConnectedDevice device(&comm, Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))), Uid,
                                        v1 ? 0 : 1);
    QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
    entry[0] = char((data[1] & 0x08) ? 21 : 22);
    Pxa::DeviceData own;
    own.append(entry);
    device.init(own, nullptr, nullptr, 1, {}, nullptr);
    device.commandFactories().first()->setComponentCount(components);

    QPointer<Pxa::BasicRequest> request;
    switch (kind) {
    case 0:
        request = new Pxa::RetrievePresetListRequest(&device);
        break;
    case 1:
        request = new Pxa::RetrieveDeviceDataRequest(&device);
        break;
    case 2:
        request = new Pxa::RetrievePresetMappingRequest(&device);
        break;
    case 3:
        request = new Pxa::RetrieveXoverPresetInfoListRequest(&device);
        break;
    case 4:
        request = new Pxa::ActivePresetIdRequest(&device);
        break;
    default:
        request = new Pxa::SimpleCommandRequest(&device, [](Pxa::AbstractDeviceCommandFactory *f) {
            return QList<Pxa::DeviceCommand>{f->identify(0)};
        });
        break;
    }
    request->send();
    QCoreApplication::processEvents();
    // Touch what a receiver reads when the request finishes.
    QObject::connect(request.data(), &Pxa::AbstractRequest::finished, [&]() {
        volatile qint64 sink = 0;
        if (auto *list = qobject_cast<Pxa::RetrievePresetListRequest *>(request.data())) {
            for (int c = 0; c < list->list().componentCount(); ++c) {
                for (int i = 0; i < list->list().count(c); ++i)
                    sink = sink + list->list().indexAt(i, c).index + list->list().nameAt(i).size();
            }
        } else if (auto *dd = qobject_cast<Pxa::RetrieveDeviceDataRequest *>(request.data())) {
            sink = sink + dd->deviceData().count() + dd->deviceDataExtensions().size();
        } else if (auto *mapping = qobject_cast<Pxa::RetrievePresetMappingRequest *>(request.data())) {
            for (const QByteArray &m : mapping->mapping())
                sink = sink + m.size();
        } else if (auto *xover = qobject_cast<Pxa::RetrieveXoverPresetInfoListRequest *>(request.data())) {
            sink = sink + xover->list().presetCount();
        }
    });
    const QList<Pxa::DeviceCommand> commands = comm.queued;
    for (const Pxa::DeviceCommand &command : commands) {
        emit comm.receivedResponse(command, answerHeader(command, v1, type, asPayload ? answer : QByteArray()),
                                   asPayload ? QByteArray() : answer);
    }
    QCoreApplication::processEvents();
    if (request)
        request->cancel();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete request.data();
    return 0;
}
