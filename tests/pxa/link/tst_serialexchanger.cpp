// The serial exchanger end to end over a pseudo-terminal pair, against the
// emulated device on the other side of the line.
#include <QtTest>
#include <optional>

#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxa/link/slipdecoder.h"
#include "pxa/link/slipudpport.h"
#include "support/emulateddevice.h"
#include "support/linktimingguard.h"
#include "support/slipemulator.h"
#include "support/testmain.h"
#include "v2wirecommand.h"

using namespace Pxa;

// The id the emulated device starts with. changedUniqueIdGivesUpThePort() expects it as hex text
// in two messages, so both have to change together.
static const quint32 serialExchangerUid = 0x5EB1A100;

// Qt Test runs init() before and cleanup() after each test function, so a test starts with its own
// device, line and exchanger and with no port open. Faults set on the device therefore do not
// reach the next test.
class TestSerialExchanger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstCommandOpensPortAndEngine();
    void blockTransfersOverTheLine_data();
    void blockTransfersOverTheLine();
    void checksumWithZeroComplement();
    void notificationsBypassTheEngine();
    void discoveryAnswerOnlyRefreshesId();
    void garbageOnTheLineIsSkipped();
    void silentDeviceTimesOut();
    void changedUniqueIdGivesUpThePort();
    void unopenablePortFailsAtOnce();
    void cancelQueuedCommand();
    void destructionEndsPendingCommands();

private:
    DeviceCommand command(quint8 type, bool request, const QByteArray &block = {});

    // Optional so that the guard can be put in place in init() and ended in cleanup(), once per
    // test.
    std::optional<LinkTimingGuard> timing;
    Emu::EmulatedDevice *device = nullptr;
    Emu::SlipEmulator *line = nullptr;
    SlipDataExchanger *ex = nullptr;
    // Not reset in init(): one test object serves all functions, so the numbers go on rising from
    // test to test.
    quint16 seq = 0;
};

// The shortened timing is set before the exchanger exists and stays in force for its whole life.
// The line is built on the device and must be open before a command can use its location.
void TestSerialExchanger::init()
{
    timing.emplace(LinkTiming::shrunk(2)); // 250 ms attempts
    device = new Emu::EmulatedDevice(serialExchangerUid);
    line = new Emu::SlipEmulator(device);
    QVERIFY(line->isOpen());
    ex = new SlipDataExchanger;
}

// Takes things down in the reverse order of init(), so the exchanger goes while its line and
// device still exist. After destructionEndsPendingCommands() ex is null, and deleting it does
// nothing.
void TestSerialExchanger::cleanup()
{
    delete ex;
    delete line;
    delete device;
    timing.reset();
}

// Builds a command for the port of the emulated line and uses up one sequence number. Two calls
// with equal arguments therefore still give two different commands.
DeviceCommand TestSerialExchanger::command(quint8 type, bool request, const QByteArray &block)
{
    return v2WireCommand(ConnectionInfo::fromSerialLocation(line->portLocation()), type, request, seq++, block);
}

void TestSerialExchanger::firstCommandOpensPortAndEngine()
{
    QSignalSpy busy(ex, &SlipDataExchanger::portBusyChanged);
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    QSignalSpy sent(ex, &DeviceCommunicator::cmdSent);
    const QString port = line->portLocation();
    QVERIFY(!ex->isPortBusy(port));
    // The checks that follow do not wait, so opening the port, creating the engine and reporting
    // the port as busy must all happen inside queueCmd().
    ex->queueCmd(command(0x11, false));
    QVERIFY(ex->engineFor(port));
    QVERIFY(!ex->engineFor(port)->isSupervising());
    QCOMPARE(busy.size(), 1);
    QCOMPARE(busy.at(0).at(0).toString(), port);
    QVERIFY(ex->isPortBusy(port));
    ex->queueCmd(command(0x11, false));
    QCOMPARE(busy.size(), 1); // the second waits behind the first
    // The QTRY macros run the event loop until the condition holds or their time limit passes. The
    // answers can only be read while it runs.
    QTRY_COMPARE(responses.size(), 2);
    QVERIFY(!ex->isPortBusy(port));
    QVERIFY(busy.size() >= 2);
    // One send for each command, so neither had to be repeated.
    QCOMPARE(sent.size(), 2);
    // 5002 is the program's own port as the device sees it. The frames built by hand in other
    // tests are addressed to it.
    QCOMPARE(line->peerPort(), quint16(5002));
    const auto header = responses.at(0).at(1).value<AbstractHeaderPtr>();
    QCOMPARE(header->uniqueId(), serialExchangerUid);
    QVERIFY(header->flag(BasicHeader::RES));
}

void TestSerialExchanger::blockTransfersOverTheLine_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("513") << 513;
    QTest::newRow("4000") << 4000;
}

void TestSerialExchanger::blockTransfersOverTheLine()
{
    QFETCH(int, size);
    QByteArray data(size, '\0');
    // The pattern repeats every 253 bytes, which does not line up with powers of two: byte 512 is
    // 512 - 2 * 253 = 6 while byte 0 is 0. Blocks of such a size that are swapped or repeated
    // would show up in the comparison.
    for (int i = 0; i < size; ++i)
        data[i] = char(i % 253); // includes the SLIP END and ESC values
    // Puts END and ESC next to each other near the start, so the escaping of one directly after
    // the other is covered too.
    data[3] = char(0xC0);
    data[4] = char(0xDB);
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    QSignalSpy progressed(ex, &DeviceCommunicator::cmdProgressed);
    ex->queueCmd(command(0x06, false, data));
    QTRY_COMPARE(responses.size(), 1);
    QCOMPARE(device->writtenData(0x06), data);
    // The device must hold the data before the read command is queued, since it answers from
    // there.
    device->setReadData(0x03, data);
    ex->queueCmd(command(0x03, true));
    QTRY_COMPARE(responses.size(), 2);
    QCOMPARE(responses.at(1).at(2).toByteArray(), data);
    QVERIFY(!progressed.isEmpty());
    // Every frame the program wrote passed the device's own framing and
    // checksum check.
    QVERIFY(line->framesReceived() > 2);
    QCOMPARE(line->badFrames(), 0);
}

// In UDP a checksum field of 0 means that no checksum was sent, so a computed 0 goes out as FF FF.
// The test builds a message that hits this case and expects the exchanger to accept it.
void TestSerialExchanger::checksumWithZeroComplement()
{
    QSignalSpy notes(ex, &DeviceCommunicator::receivedNonResponse);
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    // The port is opened by the first queued command, so one exchange has to come before the
    // device can send anything of its own.
    ex->queueCmd(command(0x11, false));
    QTRY_COMPARE(responses.size(), 1);
    // A notification whose last payload word brings the one's-complement sum
    // of the whole frame to 0xFFFF: its checksum is sent as FF FF.
    QByteArray message = QByteArray::fromHex("21018000") + QByteArray(4, '\0') + QByteArray(4, '\0')
        + QByteArray::fromHex("a1b2c3d4") + QByteArray(2, '\0');
    // The id stands at offset 4 in little-endian order, unlike the UDP fields below, which are
    // big-endian.
    qToLittleEndian<quint32>(serialExchangerUid, message.data() + 4);
    QByteArray udpHeader = QByteArray::fromHex("1389138a") + QByteArray(4, '\0');
    // The UDP length counts its own 8 bytes: 8 + 18 = 26 here. It has to be in place before the
    // sum is taken.
    qToBigEndian<quint16>(quint16(8 + message.size()), udpHeader.data() + 4);
    // For a sum s, s + ~s is 0xFFFF. The last word is still zero while summing, so writing ~s
    // there brings the total to 0xFFFF, and its complement, the checksum, to 0. The message has an
    // even length, so these two bytes form one whole word of the sum.
    const quint16 rest = quint16(~Emu::SlipEmulator::onesComplementSum(udpHeader + message));
    qToBigEndian<quint16>(rest, message.data() + message.size() - 2);
    const QByteArray frame = Emu::SlipEmulator::frame(message, 5001, 5002);
    // The checksum follows the opening END byte and 6 bytes of ports and length: 1 + 6 = 7. None
    // of those 6 bytes needs escaping, which would shift the offset.
    QCOMPARE(frame.mid(7, 2), QByteArray::fromHex("ffff"));
    line->writeRaw(frame);
    QTRY_COMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).at(0).value<BasicHeader>().toByteArray(), message);
}

void TestSerialExchanger::notificationsBypassTheEngine()
{
    QSignalSpy notes(ex, &DeviceCommunicator::receivedNonResponse);
    QSignalSpy glitches(ex, &DeviceCommunicator::actionGlitch);
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    ex->queueCmd(command(0x11, false));
    QTRY_COMPARE(responses.size(), 1);
    // The last argument is the action number. Starting at 0 raises no glitch.
    device->sendNotification(0x21, QByteArray::fromHex("01020304"), 0);
    QTRY_COMPARE(notes.size(), 1);
    const BasicHeader note = notes.at(0).at(0).value<BasicHeader>();
    QCOMPARE(note.type(), 0x21);
    QCOMPARE(note.payload(), QByteArray::fromHex("01020304"));
    QCOMPARE(glitches.size(), 0);
    // A skipped action number is a glitch.
    device->sendNotification(0x21, QByteArray(), 5);
    // The jump from 0 to 5 is reported, yet the notification itself is still delivered, and
    // neither one counts as a response.
    QTRY_COMPARE(glitches.size(), 1);
    QCOMPARE(notes.size(), 2);
    QCOMPARE(responses.size(), 1);
}

void TestSerialExchanger::discoveryAnswerOnlyRefreshesId()
{
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    const DeviceCommand cmd = command(0x11, true);
    ex->queueCmd(cmd);
    QTRY_COMPARE(responses.size(), 1);
    // The device answers a discovery with the sequence number of the last
    // command: it is never taken as a response.
    QByteArray hello = QByteArray::fromHex("000101000000000000000000");
    // Bytes 4 to 7 carry the id and bytes 8 and 9 the sequence number. Using the number of the
    // command just answered makes the message look as much like its response as possible.
    qToLittleEndian<quint32>(serialExchangerUid, hello.data() + 4);
    qToLittleEndian<quint16>(quint16(cmd.seqNumber()), hello.data() + 8);
    device->sendRaw(hello);
    QTest::qWait(0);
    QTRY_COMPARE(ex->engineFor(line->portLocation())->uniqueId(), serialExchangerUid);
    QCOMPARE(responses.size(), 1);
}

void TestSerialExchanger::garbageOnTheLineIsSkipped()
{
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    ex->queueCmd(command(0x11, false));
    QTRY_COMPARE(responses.size(), 1);
    // Noise, a frame for another port and a frame that is no version-2 message.
    line->writeRaw(QByteArray::fromHex("C0C0AABBCCDDC0"));
    line->writeRaw(Emu::SlipEmulator::frame(QByteArray(12, '\x01'), 5001, 5001));
    // This message belongs to the third frame, which has the right port but only 4 bytes. It has
    // to be announced before the frame is read.
    QTest::ignoreMessage(QtDebugMsg, "Received packet (size= 4 ) has no BasicHeader. Ignoring.");
    line->writeRaw(Emu::SlipEmulator::frame(QByteArray::fromHex("01020304"), 5001, 5002));
    // Lets the event loop read the three frames before the next command, which then shows that the
    // port still works.
    QTest::qWait(20);
    ex->queueCmd(command(0x11, false));
    QTRY_COMPARE(responses.size(), 2);
}

void TestSerialExchanger::silentDeviceTimesOut()
{
    QSignalSpy timedOut(ex, &DeviceCommunicator::cmdTimedOut);
    QSignalSpy sent(ex, &DeviceCommunicator::cmdSent);
    QSignalSpy busy(ex, &SlipDataExchanger::portBusyChanged);
    // The device drops everything it receives, so no answer can come.
    device->faults().dropIncoming = 1.0;
    const DeviceCommand cmd = command(0x11, false);
    ex->queueCmd(cmd);
    QTRY_COMPARE(timedOut.size(), 1);
    QCOMPARE(timedOut.at(0).at(0).value<DeviceCommand>(), cmd);
    // cmdSent is raised for each attempt: the first send and three repeats. With attempts of 250
    // ms the time-out comes after about one second.
    QCOMPARE(sent.size(), 4);
    QCOMPARE(busy.size(), 2); // queued to an idle port, then the time-out
    QVERIFY(!ex->isPortBusy(line->portLocation()));
}

void TestSerialExchanger::changedUniqueIdGivesUpThePort()
{
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    QSignalSpy timedOut(ex, &DeviceCommunicator::cmdTimedOut);
    ex->queueCmd(command(0x11, false));
    QTRY_COMPARE(responses.size(), 1);
    // The first exchange has tied the engine to the old id, so the next answer arrives with one it
    // does not expect.
    device->setUniqueId(0x0BADBEEF);
    device->faults().waitCount = 1; // the answer leaves a second command queued behind
    device->faults().waitUnits = 100;
    device->faults().waitAnswerDelayMs = 50;
    ex->queueCmd(command(0x11, false));
    ex->queueCmd(command(0x12, false));
    // Both messages have to be announced before the wait below starts to process events. The
    // leading zero of 0x0BADBEEF is not printed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^uniqueId changed from 0x5eb1a100 to 0xbadbeef"));
    QTest::ignoreMessage(QtCriticalMsg, "Unexpected onlineStateChanged: 0x5eb1a100");
    // Both the command in flight and the queued one end as timed out, the engine is gone, and the
    // answer with the new id is not passed on as a response.
    QTRY_COMPARE(timedOut.size(), 2);
    QVERIFY(!ex->engineFor(line->portLocation()));
    QCOMPARE(responses.size(), 1);
    // The next command opens the port afresh with a new engine.
    ex->queueCmd(command(0x11, false));
    QTRY_COMPARE(responses.size(), 2);
    QCOMPARE(ex->engineFor(line->portLocation())->uniqueId(), 0x0BADBEEFu);
}

void TestSerialExchanger::unopenablePortFailsAtOnce()
{
    QSignalSpy timedOut(ex, &DeviceCommunicator::cmdTimedOut);
    // A header with default values is enough, because nothing is ever sent.
    auto h = QSharedPointer<BasicHeader>::create();
    const DeviceCommand cmd(ConnectionInfo::fromSerialLocation("/nonexistent/ttyNONE"), h, {});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Open failed: DeviceNotFoundError"));
    QTest::ignoreMessage(QtDebugMsg, "Unable to connect to /nonexistent/ttyNONE");
    ex->queueCmd(cmd);
    // Checked without waiting: the failure has to be reported inside queueCmd(), and no engine may
    // be left behind for the port.
    QCOMPARE(timedOut.size(), 1);
    QVERIFY(!ex->engineFor("/nonexistent/ttyNONE"));
}

void TestSerialExchanger::cancelQueuedCommand()
{
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    QSignalSpy timedOut(ex, &DeviceCommunicator::cmdTimedOut);
    const DeviceCommand first = command(0x11, false);
    const DeviceCommand second = command(0x12, false);
    ex->queueCmd(first);
    ex->queueCmd(second);
    // No events are awaited in between, so the second command is still queued behind the first
    // when it is cancelled.
    ex->cancelCmd(second);
    QTRY_COMPARE(responses.size(), 1);
    // Gives a second command that was sent after all the time to reach the device. Cancelling
    // raises no time-out either, and the device has seen one command.
    QTest::qWait(30);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(timedOut.size(), 0);
    QCOMPARE(device->commands().size(), 1);
}

void TestSerialExchanger::destructionEndsPendingCommands()
{
    QSignalSpy timedOut(ex, &DeviceCommunicator::cmdTimedOut);
    QSignalSpy responses(ex, &DeviceCommunicator::receivedResponse);
    // Without answers the first command stays in flight and the second stays behind it until the
    // exchanger is deleted.
    device->faults().dropIncoming = 1.0;
    const DeviceCommand first = command(0x11, false);
    const DeviceCommand second = command(0x12, false);
    ex->queueCmd(first);
    ex->queueCmd(second);
    QVERIFY(ex->isPortBusy(line->portLocation()));
    // The one in flight and the one queued behind it both end before the
    // exchanger is gone, in their order.
    delete ex;
    // cleanup() deletes ex again, which is harmless only for a null pointer.
    ex = nullptr;
    // The spies are objects of their own and keep what they recorded. Nothing waits here, so both
    // signals must come from within the destructor.
    QCOMPARE(timedOut.size(), 2);
    QCOMPARE(timedOut.at(0).at(0).value<DeviceCommand>(), first);
    QCOMPARE(timedOut.at(1).at(0).value<DeviceCommand>(), second);
    QCOMPARE(responses.size(), 0);
}

HALCYRA_TEST_MAIN(TestSerialExchanger)
#include "tst_serialexchanger.moc"
