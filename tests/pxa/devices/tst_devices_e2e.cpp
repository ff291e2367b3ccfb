#include <QtTest>

#include "pxa/devices/devicenotificationprocessor.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "support/testmain.h"

#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/requestoutcome.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

constexpr quint32 Uid = 0x00C0FFEE;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray entryNamed(const QByteArray &name, quint16 type = 0x1f)
{
    QByteArray e(68, 0);
    e[0] = char(type & 0xFF);
    e[1] = char(type >> 8);
    e.replace(33, name.size(), name);
    return e;
}

// Accepts every notification, as the processor of a device that supports them.
class AcceptingProcessor : public DeviceNotificationProcessor
{
public:
    bool processNotification(const QByteArray &payload, DeviceData &data, QVector<QByteArray> &ext) override
    {
        return applyNotification(payload, data, ext);
    }
};

} // namespace

class TestDevicesEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsDeviceDataListAndPresets();
    void writesDeviceDataAndPresets();
    void failureReasons_data();
    void failureReasons();
    void notificationsBecomeSignals();
    void othersNotificationsAreIgnored();
    void flashReset();

private:
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    Emu::EmulatedDevice *emuDevice = nullptr;
    DirectlyConnectedDevice *device = nullptr;
};

void TestDevicesEndToEnd::init()
{
    link = std::make_unique<Emu::EmulatedDeviceLink>(Uid);
    emuDevice = link->emulated;
    QVERIFY(emuDevice);
    emuDevice->setReadData(0x02, hex("0000") + entryNamed("Stage left"));
    QVERIFY(link->start());
    device = link->device;
}

void TestDevicesEndToEnd::cleanup()
{
    link.reset();
}

void TestDevicesEndToEnd::readsDeviceDataListAndPresets()
{
    QSignalSpy received(device, &Device::receivedDeviceData);
    QSignalSpy changed(device, &Device::deviceDataChanged);
    device->retrieveDeviceData();
    QVERIFY(received.wait(20000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(device->displayName(), QStringLiteral("Stage left"));
    QCOMPARE(device->deviceTypeId(), DeviceTypeId(0x1f));
    QCOMPARE(device->toString().left(30), QStringLiteral("\"Stage left\" (uid=0xc0ffee, dt"));

    // Preset list: CRT word with the 32-byte entry flag, then two entries.
    QByteArray entries(64, 0);
    entries[0] = 1;
    entries[2] = 4;
    entries.replace(9, 5, "Vocal");
    entries[32 + 2] = 9;
    emuDevice->setReadData(0x03, hex("10000000") + entries);
    auto *list = new RetrievePresetListRequest(device);
    Outcome o;
    watch(list, o);
    Index first;
    connect(list, &AbstractRequest::finished, this, [&]() { first = list->list().indexAt(0, 0); });
    list->send();
    QTRY_COMPARE_WITH_TIMEOUT(o.finished, 1, 20000);
    QCOMPARE(first, Index(4, true, 0));

    // A preset image spanning several blocks.
    QByteArray image(1300, 0);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    emuDevice->setReadData(0x06, image);
    auto *preset = new RetrievePresetRequest(device, Index(4, true, 0), quint8(0), true);
    Outcome p;
    watch(preset, p);
    QVector<QByteArray> images;
    connect(preset, &AbstractRequest::finished, this, [&]() { images = preset->images(); });
    preset->send();
    QTRY_COMPARE_WITH_TIMEOUT(p.finished, 1, 20000);
    QCOMPARE(images, QVector<QByteArray>{image});
}

void TestDevicesEndToEnd::writesDeviceDataAndPresets()
{
    QSignalSpy received(device, &Device::receivedDeviceData);
    device->retrieveDeviceData();
    QVERIFY(received.wait(20000));

    QByteArray image(700, 'x');
    SubmitPresetRequest *submit = device->createSubmitPresetRequest({image}, Index(3, true, 0));
    Outcome o;
    watch(submit, o);
    QTRY_COMPARE_WITH_TIMEOUT(o.finished, 1, 20000);
    QCOMPARE(emuDevice->writtenData(0x06), image);

    // A device-data write is followed by a fresh read.
    DeviceData data = device->deviceData();
    data.setName(QStringLiteral("Stage right"));
    emuDevice->setReadData(0x02, hex("0000") + entryNamed("Stage right"));
    Outcome w;
    watch(device->submitDeviceData(data, 255), w);
    QTRY_COMPARE_WITH_TIMEOUT(w.finished, 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(device->displayName(), QStringLiteral("Stage right"), 20000);
    QCOMPARE(received.count(), 2);
}

void TestDevicesEndToEnd::failureReasons_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<AbstractRequest::FailureReason>("reason");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("text");
    QTest::newRow("rejected") << "reject" << AbstractRequest::Rejected << 3 << "Request rejected by device.";
    QTest::newRow("timed out") << "drop" << AbstractRequest::TimedOut << 0xFFFF << "Request timed out.";
    QTest::newRow("aborted") << "cancel" << AbstractRequest::Aborted << 0xFFFF << "The request has been aborted.";
    QTest::newRow("application error") << "garbage" << AbstractRequest::ApplicationError << 0xFFFF
                                       << "Error processing request.";
}

void TestDevicesEndToEnd::failureReasons()
{
    QFETCH(QString, fault);
    QFETCH(AbstractRequest::FailureReason, reason);
    QFETCH(int, errorCode);
    QFETCH(QString, text);
    if (fault == "reject") {
        emuDevice->faults().errorCode = 3;
        emuDevice->faults().errorCount = -1;
    } else if (fault == "drop") {
        emuDevice->faults().dropIncoming = 1.0;
    } else if (fault == "garbage") {
        emuDevice->setReadData(0x02, hex("0000") + QByteArray(10, 'x'));
        QTest::ignoreMessage(QtWarningMsg, "Size of received data is too small: 12");
    } else {
        emuDevice->faults().delayMs = 2000;
    }
    RetrieveDeviceDataRequest *request = device->retrieveDeviceData();
    Outcome o;
    watch(request, o);
    if (fault == "cancel")
        request->cancel();
    QTRY_COMPARE_WITH_TIMEOUT(o.failed, 1, 30000);
    QCOMPARE(o.finished, 0);
    QCOMPARE(o.reason, reason);
    QCOMPARE(o.errorCode, errorCode);
    QCOMPARE(AbstractRequest::failureReasonText(o.reason), text);
}

void TestDevicesEndToEnd::notificationsBecomeSignals()
{
    QSignalSpy monitoring(device, &Device::receivedMonitoringData);
    QSignalSpy recall(device, &Device::recallNotificationReceived);
    QSignalSpy changed(device, &Device::deviceDataChanged);

    QByteArray levels(8, 0);
    qToLittleEndian(0.5f, levels.data());
    qToLittleEndian(0.25f, levels.data() + 4);
    emuDevice->sendNotification(10, hex("01 01 01 00") + levels);
    QVERIFY(monitoring.wait(20000));
    const auto m = monitoring.first().at(1).value<MonitoringData>();
    QCOMPARE(m.firstValues(), QVector<float>{0.5f});
    QCOMPARE(m.secondValues(), QVector<float>{0.25f});
    QCOMPARE(monitoring.first().at(0).value<Device *>(), device);

    emuDevice->sendNotification(4, hex("00 0C 05 09 02 03"));
    QVERIFY(recall.wait(20000));
    QCOMPARE(recall.first().at(0).value<Index>(), Index(5, false, 2));
    QCOMPARE(recall.first().at(1).value<Index>(), Index(9, false, 3));
    QCOMPARE(recall.first().at(2).toBool(), false);

    // Device data: without a processor nothing changes; with one the new
    // entry replaces the device data.
    QTest::ignoreMessage(QtDebugMsg, "Ignoring MsgDeviceData notification: no processor installed");
    emuDevice->sendNotification(2, hex("0000") + entryNamed("Renamed"));
    emuDevice->sendNotification(4, hex("00 01 05 09")); // arrives after it
    QTRY_COMPARE_WITH_TIMEOUT(recall.count(), 2, 20000);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(device->displayName(), QString());
    device->setNotificationProcessor(new AcceptingProcessor);
    emuDevice->sendNotification(2, hex("0000") + entryNamed("Renamed"));
    QVERIFY(changed.wait(20000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(device->displayName(), QStringLiteral("Renamed"));

    // Live command groups: one record of 16 bytes; an unreadable group is dropped.
    QSignalSpy live(device, &DirectlyConnectedDevice::liveCmdGroupReceived);
    QTest::ignoreMessage(QtWarningMsg, "Live cmd contains unsupported crt flags 0b10");
    QTest::ignoreMessage(QtDebugMsg, "Ignoring unsupported live cmd from Renamed");
    emuDevice->sendNotification(1, QByteArray(1, char(0x02)) + QByteArray(15, 0));
    const QByteArray record = hex("00 00 0102 0304 0506 0708 090a 11223344");
    emuDevice->sendNotification(1, record);
    QVERIFY(live.wait(20000));
    QCOMPARE(live.count(), 1);
    const QList<LiveCmdGroup::Record> records = live.first().first().value<LiveCmdGroup>().records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().bytes, record);
    QCOMPARE(records.first().value(), 0x44332211);

    // An invalid monitoring payload emits nothing.
    QTest::ignoreMessage(QtWarningMsg, "Received invalid MonitoringData from Renamed");
    emuDevice->sendNotification(10, hex("01 04 00 00"));
    emuDevice->sendNotification(4, hex("00 01 07 00"));
    QTRY_COMPARE_WITH_TIMEOUT(recall.count(), 3, 20000);
    QCOMPARE(monitoring.count(), 1);
}

void TestDevicesEndToEnd::othersNotificationsAreIgnored()
{
    QSignalSpy recall(device, &Device::recallNotificationReceived);
    emuDevice->setUniqueId(0x1234);
    emuDevice->sendNotification(4, hex("00 01 05 09"));
    emuDevice->setUniqueId(Uid);
    emuDevice->sendNotification(4, hex("00 01 06 09"));
    QVERIFY(recall.wait(20000));
    QCOMPARE(recall.count(), 1);
    QCOMPARE(recall.first().at(0).value<Index>(), Index(6, false, 0));
}

void TestDevicesEndToEnd::flashReset()
{
    QSignalSpy cusCon(device, &Device::cusConListChangePossible);
    Outcome reset;
    watch(device->resetFlash(12), reset);
    QTRY_COMPARE_WITH_TIMEOUT(reset.finished + reset.failed, 1, 30000);
    QCOMPARE(reset.finished, 1);
    QCOMPARE(cusCon.count(), 1);
    QCOMPARE(int(quint8(emuDevice->commands().last().at(0))), 0x07);

    // A refused reset that touches the custom controllers tells so as well.
    emuDevice->faults().errorCode = 5;
    emuDevice->faults().errorCount = -1;
    Outcome refused;
    watch(device->resetFlash(12), refused);
    QTRY_COMPARE_WITH_TIMEOUT(refused.failed, 1, 30000);
    QCOMPARE(refused.reason, AbstractRequest::Rejected);
    QCOMPARE(refused.errorCode, 5);
    QCOMPARE(cusCon.count(), 2);

    // Without bit 2 the custom controllers are not concerned.
    emuDevice->faults().errorCount = 0;
    Outcome audio;
    watch(device->resetFlash(8), audio);
    QTRY_COMPARE_WITH_TIMEOUT(audio.finished, 1, 30000);
    QCOMPARE(cusCon.count(), 2);
}

HALCYRA_TEST_MAIN(TestDevicesEndToEnd)
#include "tst_devices_e2e.moc"
