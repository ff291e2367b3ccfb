#include <QtTest>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/linktiming.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"

#include "support/requestfakes.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {
const QHostAddress ip2(QStringLiteral("127.0.0.2"));
const QHostAddress ip3(QStringLiteral("127.0.0.3"));

QByteArray entry()
{
    QByteArray e(68, 0);
    e[33] = 'X';
    e.replace(4, 4, QByteArray::fromHex("01020304"));
    return e;
}
} // namespace

class TestDirectDevice : public QObject
{
    Q_OBJECT
private slots:
    void init() { LinkTiming::setCurrent(LinkTiming::defaults()); }
    void initReadsEveryComponent_data();
    void initReadsEveryComponent();
    void updateConnection();
    void setOnlineEmitsOnChangeOnly();
    void liveSlotUploadWaitsLonger();
    void refusedDeviceDataWriteIsFollowedByARead();
    void patchKeepsTheDevicesFirmwareWord();
};

void TestDirectDevice::initReadsEveryComponent_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("commands");
    QTest::newRow("one component") << 1 << 0;
    QTest::newRow("three components") << 3 << 3;
    QTest::newRow("none reported") << 0 << 0;
}

void TestDirectDevice::initReadsEveryComponent()
{
    QFETCH(int, components);
    QFETCH(int, commands);
    FakeCommunicator comm;
    DirectlyConnectedDevice device(&comm, ConnectionInfo(ip2), 0x42, 1);
    DeviceData data;
    data.append(entry());
    device.init(data, nullptr, nullptr, components, {}, nullptr);
    QCOMPARE(device.componentCount(), components);
    QCoreApplication::processEvents();
    QCOMPARE(comm.queued.size(), commands);
    // A device told of no component still builds its commands.
    device.retrieveDeviceData();
    QTRY_VERIFY(comm.queued.size() > commands);
}

void TestDirectDevice::updateConnection()
{
    FakeCommunicator comm;
    DirectlyConnectedDevice device(&comm, ConnectionInfo(ip2), 0x42, 1);
    QSignalSpy changed(&device, &Device::deviceDataChanged);
    AbstractDeviceCommandFactory *before = device.commandFactories().first();
    device.updateConnection(ConnectionInfo(ip2), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(device.commandFactories().first(), before);
    device.updateConnection(ConnectionInfo(ip2), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(device.commandFactories().first()->protocolVersion(), 0);
    device.updateConnection(ConnectionInfo(ip3), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(device.ipAddress(), ip3);
    QCOMPARE(device.commandFactories().first()->connectionInfo().address, ip3);
}

void TestDirectDevice::setOnlineEmitsOnChangeOnly()
{
    FakeCommunicator comm;
    DirectlyConnectedDevice device(&comm, ConnectionInfo(ip2), 0x42, 1);
    QSignalSpy online(&device, &Device::onlineStateChanged);
    device.setOnline(true);
    QCOMPARE(online.count(), 0);
    device.setOnline(false);
    QCOMPARE(online.count(), 1);
    QVERIFY(!device.isOnline());
}

void TestDirectDevice::liveSlotUploadWaitsLonger()
{
    FakeCommunicator comm;
    DirectlyConnectedDevice device(&comm, ConnectionInfo(ip2), 0x42, 1);
    SubmitPresetRequest *live = device.createSubmitPresetRequest({QByteArray(4, 'a')}, Index(255, false, 0));
    SubmitPresetRequest *slot = device.createSubmitPresetRequest({QByteArray(4, 'a')}, Index(3, false, 0));
    QTRY_COMPARE(comm.queued.size(), 2);
    QCOMPARE(comm.queued.at(0).timeout, 2000);
    QCOMPARE(comm.queued.at(1).timeout, 500);
    live->cancel();
    slot->cancel();
}

void TestDirectDevice::refusedDeviceDataWriteIsFollowedByARead()
{
    FakeCommunicator comm;
    DirectlyConnectedDevice device(&comm, ConnectionInfo(ip2), 0x42, 1);
    DeviceData data;
    data.append(entry());
    device.init(data, nullptr, nullptr, 1, {}, nullptr);
    SubmitDeviceDataRequest *write = device.submitDeviceDataBytes(QByteArray::fromHex("0102"), 255);
    QSignalSpy failed(write, &AbstractRequest::failed);
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.reject(comm.queued.first(), 1);
    QTRY_COMPARE(failed.count(), 1);
    QTRY_COMPARE(comm.queued.size(), 2);
    QCOMPARE(int(comm.queued.at(1).header->type()), 0x02);
    QVERIFY(comm.queued.at(1).header->isRequest());
}

void TestDirectDevice::patchKeepsTheDevicesFirmwareWord()
{
    FakeCommunicator comm;
    DirectlyConnectedDevice device(&comm, ConnectionInfo(ip2), 0x42, 1);
    DeviceData data;
    data.append(entry());
    device.init(data, nullptr, nullptr, 1, {}, nullptr);
    QByteArray other(68, 'z');
    const QByteArray patched = device.patchDeviceDataEntry(other, 3);
    QCOMPARE(patched.mid(4, 4), QByteArray::fromHex("01020304"));
    QCOMPARE(patched.left(4), QByteArray(4, 'z'));
    QCOMPARE(patched.mid(8), QByteArray(60, 'z'));
}

QTEST_GUILESS_MAIN(TestDirectDevice)
#include "tst_directdevice.moc"
