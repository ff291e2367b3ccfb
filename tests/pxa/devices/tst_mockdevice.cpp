/*
 * Drives a demo device through its communicator and through whole requests, with the test's own
 * device subclass supplying the answers. A test queues commands or sends a request, lets the event
 * loop run inside the QTRY macros, and then compares the signals it spied on with the commands the
 * device recorded. Since answers come later and in turn, a test can still change the online state,
 * cancel a command or attach a spy after queueing. The component number in an identify command
 * picks the outcome: 7 to 10 make the handler throw, other numbers get an empty answer.
 */
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/devices/mockcommunicator.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/mockdeviceerror.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "support/linktimingguard.h"
#include "support/testmain.h"

#include <stdexcept>

using namespace Pxa;

namespace {

// Answers every command with an empty response; identify (type 0x11) of
// component 7 fails inside the handler, of component 8 is refused as busy,
// of component 9 and 10 fails with an error from outside the program's own.
class TestDevice : public MockDevice
{
    Q_OBJECT
public:
    TestDevice()
        : MockDevice(nullptr, nullptr)
    {
    }
    // Sequence numbers in the order the handler saw them. A command that times out because the
    // device is offline leaves no entry here.
    QList<int> handled;
    // The same commands kept whole, so that a test can look at header, payload and time-out after
    // the request is over.
    QList<DeviceCommand> commands;

    DeviceData deviceData() const override { return DeviceData(); }
    QVector<QByteArray> deviceDataExtensions() const override { return {}; }
    quint32 uniqueId() const override { return 0xABCD; }
    // Both lists are filled before a component number can throw, so a refused or failing command
    // is recorded too. The tests count on this when they compare the sizes of the lists.
    Answer handleMockCommand(const DeviceCommand &command) override
    {
        handled.append(command.seqNumber());
        commands.append(command);
        if (command.header->component() == 7)
            throw Pxa::Exception(QStringLiteral("cannot identify component 7"));
        if (command.header->component() == 8)
            throw MockDeviceError(DeviceErrorCode::Busy);
        if (command.header->component() == 9)
            throw std::runtime_error("vector too long");
        // A thrown int has no what(), so there is no text for the log to quote; the second row of
        // foreignErrorsEndTheRequest depends on that.
        if (command.header->component() == 10)
            throw 42;
        auto h = QSharedPointer<BasicHeader>::create();
        // The answer repeats the sequence number of its command, and RES marks it as a response.
        h->setSeqNumber(static_cast<quint16>(command.seqNumber()));
        h->setFlag(BasicHeader::RES);
        return {h, QByteArray()};
    }
};

// Builds the command with the device's first factory, so the sequence number comes from the device
// under test and starts at 1 on a fresh one.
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
    void answersAreSpacedByTheResponseDelay();
    void handlerErrorsBecomeRefusals();
    void foreignErrorsEndTheRequest_data();
    void foreignErrorsEndTheRequest();
    void presetUploadThroughAMockDevice();
    void deviceDataWriteThroughAMockDevice_data();
    void deviceDataWriteThroughAMockDevice();
    void cancelledCommandsGetNoAnswer();
    void identityOfADemoDevice();
    void requestsRunAgainstIt();
    void activePresetReachesTheSyncer();
};

// Three commands queued in one go must come back as three answers in the same order, and none of
// them from inside queueCmd().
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
    // No event loop has run since the commands were queued, so any answer counted here would have
    // been emitted by queueCmd() itself.
    QCOMPARE(answers.count(), 0);
    QTRY_COMPARE(answers.count(), 3);
    QCOMPARE(answers.at(0).at(0).value<DeviceCommand>(), a);
    QCOMPARE(answers.at(1).at(0).value<DeviceCommand>(), b);
    QCOMPARE(answers.at(2).at(0).value<DeviceCommand>(), c);
    QCOMPARE(a.seqNumber(), 1); // a fresh factory numbers from 1
}

void TestMockDevice::answersAreSpacedByTheResponseDelay()
{
    // One answer per delay, counted from the previous answer; the bounds are
    // lower bounds only, so a slow machine cannot fail them.
    constexpr int delay = 60;
    // With a delay of 60 the smallest accepted gap is 50. Qt's coarse timers may be off by 5
    // percent, about 3 ms here, so the margin of 10 leaves room to spare.
    constexpr int atLeast = delay - 10; // coarse timers may fire a little early
    TestDevice d;
    d.setResponseDelay(delay);
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QElapsedTimer clock;
    QList<qint64> at;
    // Notes the arrival time of each answer in milliseconds since the clock started. The gaps
    // between neighbouring entries are what the test measures.
    connect(comm, &DeviceCommunicator::receivedResponse, this, [&]() { at.append(clock.elapsed()); });
    clock.start();
    comm->queueCmd(identify(d, 0));
    comm->queueCmd(identify(d, 1));
    comm->queueCmd(identify(d, 2));
    QTRY_COMPARE_WITH_TIMEOUT(at.size(), 3, 10000);
    // The first answer is held back by a delay as well, although there is no earlier answer to
    // count from.
    QVERIFY2(at.at(0) >= atLeast, qPrintable(QString::number(at.at(0))));
    QVERIFY2(at.at(1) - at.at(0) >= atLeast, qPrintable(QString::number(at.at(1) - at.at(0))));
    QVERIFY2(at.at(2) - at.at(1) >= atLeast, qPrintable(QString::number(at.at(2) - at.at(1))));

    // A command queued when the queue has run dry waits a whole delay too.
    clock.restart();
    // The old times must go, or the wait for one entry below would be satisfied at once by the
    // three already stored.
    at.clear();
    comm->queueCmd(identify(d, 3));
    QTRY_COMPARE_WITH_TIMEOUT(at.size(), 1, 10000);
    QVERIFY2(at.at(0) >= atLeast, qPrintable(QString::number(at.at(0))));
    QCOMPARE(d.handled.size(), 4);
}

// The communicator looks at the online state when it takes a command from the queue, not when the
// command is queued. Both directions matter: back online in time means an answer, still offline at
// that point means a time-out.
void TestMockDevice::onlineStateIsReadWhenItsTurnComes()
{
    TestDevice d;
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QSignalSpy answers(comm, &DeviceCommunicator::receivedResponse);
    QSignalSpy timeouts(comm, &DeviceCommunicator::cmdTimedOut);
    d.setOnline(false);
    comm->queueCmd(identify(d, 0));
    // Both switches happen before the event loop runs, so the command's turn comes with the device
    // online again.
    d.setOnline(true);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(timeouts.count(), 0);

    d.setOnline(false);
    comm->queueCmd(identify(d, 0));
    comm->queueCmd(identify(d, 1));
    QTRY_COMPARE(timeouts.count(), 2);
    QCOMPARE(answers.count(), 1);
    // Still 1 from the first part: the two commands that timed out were not passed to
    // handleMockCommand().
    QVERIFY(d.handled.size() == 1);
}

// Signals follow changes of state only. A new device is online already, so setting it online emits
// nothing; going offline emits the state change alone, and coming back emits the state change and
// then the device data.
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
    // Connected only after the earlier switches, so the list holds nothing but the signals of the
    // last one. It shows the relative order, which two separate spies could not.
    QList<QString> order;
    connect(&d, &Device::onlineStateChanged, this, [&]() { order << "online"; });
    connect(&d, &Device::receivedDeviceData, this, [&]() { order << "data"; });
    d.setOnline(true);
    QCOMPARE(order, (QList<QString>{"online", "data"}));
}

// An exception of the program's own family thrown in the handler becomes an error answer of the
// device, and the queue goes on with the next command. A plain Pxa::Exception gives code 5, a
// MockDeviceError gives the code it was built with.
void TestMockDevice::handlerErrorsBecomeRefusals()
{
    TestDevice d;
    auto *comm = qobject_cast<MockCommunicator *>(d.communicator());
    QSignalSpy answers(comm, &DeviceCommunicator::receivedResponse);
    comm->queueCmd(identify(d, 7));
    comm->queueCmd(identify(d, 0));
    QTRY_COMPARE(answers.count(), 2);
    // The signal carries the command as argument 0 and the answer's header as argument 1.
    const auto header = answers.at(0).at(1).value<AbstractHeaderPtr>();
    QVERIFY(header->isError());
    QCOMPARE(int(header->errorCode().code), 5);
    // The error answer has type 0, not the 0x11 of the identify command it belongs to.
    QCOMPARE(header->type(), 0);
    QCOMPARE(header->uniqueId(), 0xABCDu);
    const QByteArray bytes = header->toByteArray();
    QCOMPARE(bytes.mid(0, 2), QByteArray::fromHex("0001"));
    // Bytes 4 to 7 hold the unique id with the lowest byte first: 0x0000ABCD becomes cd ab 00 00.
    QCOMPARE(bytes.mid(4, 4), QByteArray::fromHex("cdab0000"));
    // The error code follows the first 12 bytes, again lowest byte first, so 5 reads 05 00 00 00
    // and the busy refusal below reads 03 00 00 00.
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

// The log column is the end of a regular expression. The first row insists on the text of what();
// in the second the bare $ follows ".*" and so accepts any ending.
void TestMockDevice::foreignErrorsEndTheRequest_data()
{
    QTest::addColumn<int>("component");
    QTest::addColumn<QString>("log");
    QTest::newRow("standard exception") << 9 << " : vector too long$";
    QTest::newRow("not an exception class") << 10 << "$";
}

void TestMockDevice::foreignErrorsEndTheRequest()
{
    // An error outside the program's own family is no answer of the device:
    // the request ends as unusable, and the demo device goes on.
    QFETCH(int, component);
    QFETCH(QString, log);
    TestDevice d;
    auto *broken = new SimpleCommandRequest(&d, [component](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->identify(quint8(component))};
    });
    auto *next = new SimpleCommandRequest(&d, [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->identify(0)};
    });
    // The spies are in place before send(), so an early signal could not be missed.
    QSignalSpy brokenFailed(broken, &AbstractRequest::failed);
    QSignalSpy brokenFinished(broken, &AbstractRequest::finished);
    QSignalSpy nextFinished(next, &AbstractRequest::finished);
    int code = -1;
    // The code is read while failed() is being emitted, so the test need not touch the request
    // later on.
    connect(broken, &AbstractRequest::failed, this, [&]() { code = broken->errorCode().code; });
    // Besides keeping the warning out of the log, this makes the test fail if no matching message
    // appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Demo device cannot answer .*") + log));
    broken->send();
    next->send();
    QTRY_COMPARE(brokenFailed.count(), 1);
    QCOMPARE(brokenFailed.first().first().value<AbstractRequest::FailureReason>(),
             AbstractRequest::ApplicationError);
    QCOMPARE(code, 0xFFFF); // not a refusal by the device
    // The second request was sent while the first was still open; its end shows that the thrown
    // error did not stall the queue.
    QTRY_COMPARE(nextFinished.count(), 1);
    QCOMPARE(brokenFinished.count(), 0);
}

// Follows an upload of two images from the request down to the commands the device received: one
// write per image, in order, with the image's position in the component field.
void TestMockDevice::presetUploadThroughAMockDevice()
{
    using Index = PresetInfoList::Index;
    // The time-out of 500 expected below is that of the default timing profile, so the profile is
    // pinned first.
    const LinkTimingGuard timing(LinkTiming::defaults());
    TestDevice d;
    d.setResponseDelay(5);
    const QByteArray first(40, 'a'), second(24, 'b');
    SubmitPresetRequest *upload = d.createSubmitPresetRequest({first, second}, Index(4, true, 0));
    // The device returns a request that is already under way. Attaching the spies afterwards is
    // still in time, because a demo device answers only once the event loop runs.
    QVERIFY(upload->isStarted());
    QSignalSpy finished(upload, &AbstractRequest::finished);
    QSignalSpy failed(upload, &AbstractRequest::failed);
    QList<double> progress;
    connect(upload, &AbstractRequest::progressed, this, [&](double p) { progress.append(p); });
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    // The images go one after the other into the slot, as preset writes.
    QCOMPARE(d.commands.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const DeviceCommand &c = d.commands.at(i);
        QCOMPARE(c.header->type(), 0x06);
        QVERIFY(!c.header->isRequest());
        QCOMPARE(int(c.header->component()), i);
        // The slot sits behind the first four payload bytes: Index(4, true, 0) gives 01 00 04 00,
        // and the live slot 255 further down gives 00 00 ff 00.
        QCOMPARE(c.header->payload().mid(4), QByteArray::fromHex("01000400"));
        QCOMPARE(c.payload, i == 0 ? first : second);
        QCOMPARE(c.timeout, 500);
    }

    // The live slot keeps the default time-out on a demo device.
    SubmitPresetRequest *live = d.createSubmitPresetRequest({first}, Index(255, false, 0));
    QSignalSpy liveFinished(live, &AbstractRequest::finished);
    QTRY_COMPARE(liveFinished.count(), 1);
    QCOMPARE(d.commands.size(), 3);
    QCOMPARE(d.commands.last().timeout, 500);
    QCOMPARE(d.commands.last().header->payload().mid(4), QByteArray::fromHex("0000ff00"));
}

// The payload opens with two flag bytes. With 00 00 the 68-byte entry comes next and then the
// extra bytes; with 01 00 the extra bytes follow directly, so that payload is only four bytes
// long.
void TestMockDevice::deviceDataWriteThroughAMockDevice_data()
{
    QTest::addColumn<bool>("rawOnly");
    QTest::addColumn<QByteArray>("payload");
    QByteArray entry(68, 0);
    entry[33] = 'M';
    QTest::newRow("entry and extra bytes") << false << (QByteArray::fromHex("0000") + entry + QByteArray::fromHex("0104"));
    QTest::newRow("extra bytes only") << true << QByteArray::fromHex("01000104");
}

void TestMockDevice::deviceDataWriteThroughAMockDevice()
{
    QFETCH(bool, rawOnly);
    QFETCH(QByteArray, payload);
    TestDevice d;
    DeviceData data;
    QByteArray entry(68, 0);
    entry[33] = 'M';
    data.append(entry);
    data.append(QByteArray(68, 'z')); // only the first entry is written
    // As with preset uploads there is no send() here; the request returned is on its way already.
    // The 255 turns up as the component of the command.
    SubmitDeviceDataRequest *write = d.createSubmitDeviceDataRequest(data, QByteArray::fromHex("0104"), rawOnly, 255);
    QSignalSpy finished(write, &AbstractRequest::finished);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(d.commands.size(), 1);
    const DeviceCommand &c = d.commands.first();
    QCOMPARE(c.header->type(), 0x02);
    QVERIFY(!c.header->isRequest());
    QCOMPARE(int(c.header->component()), 255);
    QCOMPARE(c.header->payload(), payload);

    // Nothing reads the device data again: the next command answered is the
    // one queued now.
    auto *after = new SimpleCommandRequest(&d, [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->identify(0)};
    });
    QSignalSpy afterFinished(after, &AbstractRequest::finished);
    after->send();
    QTRY_COMPARE(afterFinished.count(), 1);
    // Two in total, the write and the identify. A read of the device data in between would have
    // made it three.
    QCOMPARE(d.commands.size(), 2);
    QCOMPARE(d.commands.last().header->type(), 0x11);
}

// Cancelling works while the command still waits in the queue, and cancelling it a second time
// does no harm.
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
    // Had the first command been answered after all, its answer would have come first, so checking
    // the first entry is enough.
    QCOMPARE(answers.first().at(0).value<DeviceCommand>(), b);
}

// Demo devices have no address: their connection info is empty and the same for both, so it cannot
// tell one from the other.
void TestMockDevice::identityOfADemoDevice()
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
    // Connected after the lambda. Slots run in the order of connection, so the code is set by the
    // time this spy counts the signal.
    QSignalSpy failed(refused, &AbstractRequest::failed);
    refused->send();
    QTRY_COMPARE(failed.count(), 1);
    // Contrast with foreignErrorsEndTheRequest: an error of the program's own family is a refusal
    // by the device and keeps its code, here 5.
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::Rejected);
    QCOMPARE(code, 5);
}

// Setting the active preset on the device hands the active index, the base index and the dirty
// flag to the syncer, which announces them with a single signal.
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
    // The follow-up query for the active preset hangs on the recall request. A QPointer turns null
    // when its object is deleted, which the test uses below as the sign that the query is over.
    QPointer<QObject> query = recall->relatedObject();
    QVERIFY(query);
    // The 0 matches the empty payload that handleMockCommand() returns.
    QTest::ignoreMessage(QtWarningMsg, "Size of received msg too small 0");
    QTRY_VERIFY(!query);
    QCOMPARE(recalled.count(), 1);
    QCOMPARE(refs.count(), 1);
    QCOMPARE(*syncer->activeIdx(), Index(3, false, 0));
}

// The moc include below has to stay: classes with Q_OBJECT that are defined in a .cpp file need
// their generated code included there.
HALCYRA_TEST_MAIN(TestMockDevice)
#include "tst_mockdevice.moc"
