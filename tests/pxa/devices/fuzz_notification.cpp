#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

#include "pxa/devices/devicenotificationprocessor.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/basicheader.h"

namespace {

class Processor : public Pxa::DeviceNotificationProcessor
{
public:
    bool processNotification(const QByteArray &payload, Pxa::DeviceData &data, QVector<QByteArray> &ext) override
    {
        return applyNotification(payload, data, ext);
    }
};

} // namespace

// Input: byte 0 the message type, the rest the notification payload. It goes
// through the device's dispatch and, as a device-data notification, through
// the processor over stored extensions of every known record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (size < 1)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data) + 1, static_cast<int>(size - 1));

    Pxa::DeviceData deviceData;
    deviceData.append(QByteArray(68, 0));
    QByteArray stored = QByteArray::fromHex("01040000") + QByteArray::fromHex("030600000000");
    QByteArray model(50, 0);
    model[0] = 4;
    model[1] = 50;
    QByteArray other(66, 0);
    other[0] = 5;
    other[1] = 66;
    QVector<QByteArray> ext{stored + model + other};

    Pxa::DirectlyConnectedDevice device(nullptr, Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))),
                                        0x1234, 1);
    device.setNotificationProcessor(new Processor);
    Pxa::BasicHeader header;
    header.setType(data[0]);
    header.setUniqueId(0x1234);
    header.setFlag(Pxa::BasicHeader::NTF);
    header.appendPayload(payload);
    device.handleNotification(header);

    Processor p;
    p.processNotification(payload, deviceData, ext);
    return 0;
}
