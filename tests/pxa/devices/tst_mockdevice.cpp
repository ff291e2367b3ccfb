#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/devices/mockcommunicator.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/mockdeviceerror.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/basicheader.h"
#include "pxa/request/simplecommandrequest.h"

using namespace Pxa;

namespace {

// Answers every command with an empty response; identify (type 0x11) of
// component 7 fails inside the handler, of component 8 is refused as busy.
class TestDevice : public MockDevice
{
    Q_OBJECT
public:
    TestDevice()
        : MockDevice(nullptr, nullptr)
    {
    }
    QList<int> handled;

    DeviceData deviceData() const override { return DeviceData(); }
    QVector<QByteArray> deviceDataExtensions() const override { return {}; }
    quint32 uniqueId() const override { return 0xABCD; }
    Answer handleMockCommand(const DeviceCommand &command) override
    {
        handled.append(command.seqNumber());
        if (command.header->component() == 7)
            throw Pxa::Exception(QStringLiteral("cannot identify component 7"));
        if (command.header->component() == 8)
            throw MockDeviceError(DeviceErrorCode::Busy);
        auto h = QSharedPointer<BasicHeader>::create();
        h->setSeqNumber(static_cast<quint16>(command.seqNumber()));
        h->setFlag(BasicHeader::RES);
        return {h, QByteArray()};
    }
};

DeviceCommand identify(Device &d, quint8 component)
{
    return d.commandFactories().first()->identify(component);
}

} // namespace

class TestMockDevice : public QObject
{
    Q_OBJECT
private slots:
    void answersInQueueOrderNeverAtOnce();
    void onlineStateIsReadWhenItsTurnComes();
    void onlineSignals();
    void handlerErrorsBecomeRefusals();
    void cancelledCommandsGetNoAnswer();
    void identityOfASimulatedDevice();
    void requestsRunAgainstIt();
    void activePresetReachesTheSyncer();
};

void TestMockDevice::answersInQueueOrderNeverAtOnce()
{
    TestDevice d;
    d.setResponseDelay(20);
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QSignalSpy answers(comm, &DeviceCommunicator::receivedResponse);
    const DeviceCommand a = identify(d, 0), b = identify(d, 1), c = identify(d, 2);
    comm->queueCmd(a);
    comm->queueCmd(b);
    comm->queueCmd(c);
    QCOMPARE(answers.count(), 0);
    QTRY_COMPARE(answers.count(), 3);
    QCOMPARE(answers.at(0).at(0).value<DeviceCommand>(), a);
    QCOMPARE(answers.at(1).at(0).value<DeviceCommand>(), b);
    QCOMPARE(answers.at(2).at(0).value<DeviceCommand>(), c);
    QCOMPARE(a.seqNumber(), 1); // a fresh factory numbers from 1
}

void TestMockDevice::onlineStateIsReadWhenItsTurnComes()
{
    TestDevice d;
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QSignalSpy answers(comm, &DeviceCommunicator::receivedResponse);
    QSignalSpy timeouts(comm, &DeviceCommunicator::cmdTimedOut);
    d.setOnline(false);
    comm->queueCmd(identify(d, 0));
    d.setOnline(true);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(timeouts.count(), 0);

    d.setOnline(false);
    comm->queueCmd(identify(d, 0));
    comm->queueCmd(identify(d, 1));
    QTRY_COMPARE(timeouts.count(), 2);
    QCOMPARE(answers.count(), 1);
    QVERIFY(d.handled.size() == 1);
}

void TestMockDevice::onlineSignals()
{
    TestDevice d;
    QSignalSpy online(&d, &Device::onlineStateChanged);
    QSignalSpy received(&d, &Device::receivedDeviceData);
    d.setOnline(true);
    QCOMPARE(online.count(), 0);
    d.setOnline(false);
    QCOMPARE(online.count(), 1);
    QCOMPARE(received.count(), 0);
    QVERIFY(!d.isOnline());
    QList<QString> order;
    connect(&d, &Device::onlineStateChanged, this, [&]() { order << "online"; });
    connect(&d, &Device::receivedDeviceData, this, [&]() { order << "data"; });
    d.setOnline(true);
    QCOMPARE(order, (QList<QString>{"online", "data"}));
}

void TestMockDevice::handlerErrorsBecomeRefusals()
{
    TestDevice d;
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QSignalSpy answers(comm, &DeviceCommunicator::receivedResponse);
    comm->queueCmd(identify(d, 7));
    comm->queueCmd(identify(d, 0));
    QTRY_COMPARE(answers.count(), 2);
    const auto header = answers.at(0).at(1).value<AbstractHeaderPtr>();
    QVERIFY(header->isError());
    QCOMPARE(int(header->errorCode().code), 5);
    QCOMPARE(header->type(), 0);
    QCOMPARE(header->uniqueId(), 0xABCDu);
    const QByteArray bytes = header->toByteArray();
    QCOMPARE(bytes.mid(0, 2), QByteArray::fromHex("0001"));
    QCOMPARE(bytes.mid(4, 4), QByteArray::fromHex("cdab0000"));
    QCOMPARE(bytes.mid(12), QByteArray::fromHex("05000000"));
    QVERIFY(!header->flag(BasicHeader::EXP));
    QVERIFY(header->flag(BasicHeader::RES));
    QVERIFY(!answers.at(1).at(1).value<AbstractHeaderPtr>()->isError());

    // A refusal names its own code.
    comm->queueCmd(identify(d, 8));
    QTRY_COMPARE(answers.count(), 3);
    const auto busy = answers.at(2).at(1).value<AbstractHeaderPtr>();
    QVERIFY(busy->isError());
    QCOMPARE(busy->errorCode(), DeviceErrorCode(DeviceErrorCode::Busy, 0));
    QCOMPARE(busy->toByteArray().mid(12), QByteArray::fromHex("03000000"));
    QCOMPARE(QByteArray(MockDeviceError(3).what()), QByteArray("BUSY"));
}

void TestMockDevice::cancelledCommandsGetNoAnswer()
{
    TestDevice d;
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QSignalSpy answers(comm, &DeviceCommunicator::receivedResponse);
    const DeviceCommand a = identify(d, 0), b = identify(d, 1);
    comm->queueCmd(a);
    comm->queueCmd(b);
    comm->cancelCmd(a);
    comm->cancelCmd(a); // no longer queued: ignored
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.first().at(0).value<DeviceCommand>(), b);
}

void TestMockDevice::identityOfASimulatedDevice()
{
    TestDevice a, b;
    QVERIFY(a.connectionInfo() == b.connectionInfo());
    QVERIFY(a.connectionInfo().toString().isEmpty());
    QCOMPARE(a.componentCount(), 1);
    QCOMPARE(a.onlineStates(), QBitArray(1, true));
}

void TestMockDevice::requestsRunAgainstIt()
{
    TestDevice d;
    auto *ok = new SimpleCommandRequest(&d, [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->identify(0), f->identify(1)};
    });
    QSignalSpy finished(ok, &AbstractRequest::finished);
    ok->send();
    QTRY_COMPARE(finished.count(), 1);

    auto *refused = new SimpleCommandRequest(&d, [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->identify(7)};
    });
    int code = -1;
    connect(refused, &AbstractRequest::failed, this, [&]() { code = refused->errorCode().code; });
    QSignalSpy failed(refused, &AbstractRequest::failed);
    refused->send();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::Rejected);
    QCOMPARE(code, 5);
}

void TestMockDevice::activePresetReachesTheSyncer()
{
    using Index = PresetInfoList::Index;
    TestDevice d;
    // Without a syncer there is nobody to tell.
    d.setActivePresetReferences(Index(1, false, 0), Index(1, false, 0), false);

    auto *syncer = new PresetListSyncerUserBase(&d);
    d.presetListSyncer = syncer;
    QSignalSpy refs(syncer, &PresetListSyncer::activePresetReferenceChanged);
    d.setActivePresetReferences(Index(3, false, 0), Index(2, false, 0), true);
    QCOMPARE(refs.count(), 1);
    QCOMPARE(*syncer->activeIdx(), Index(3, false, 0));
    QCOMPARE(*syncer->activeBaseIdx(), Index(2, false, 0));
    QVERIFY(syncer->activeDirty());

    // A recall through the syncer is answered; the active-preset answer of
    // this device is too short, which leaves the references as they are.
    SimpleCommandRequest *recall = syncer->recallPreset(Index(4, false, 0), 1);
    QSignalSpy recalled(recall, &AbstractRequest::finished);
    QPointer<QObject> query = recall->relatedObject();
    QVERIFY(query);
    QTest::ignoreMessage(QtWarningMsg, "Size of received msg too small 0");
    QTRY_VERIFY(!query);
    QCOMPARE(recalled.count(), 1);
    QCOMPARE(refs.count(), 1);
    QCOMPARE(*syncer->activeIdx(), Index(3, false, 0));
}

QTEST_GUILESS_MAIN(TestMockDevice)
#include "tst_mockdevice.moc"
