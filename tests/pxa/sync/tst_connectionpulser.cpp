/*
 * Drives a ConnectionPulser against a fake device and communicator, so that each test decides how
 * a pulse ends. startPulsing leads to a command in the communicator's queue; the test decodes it
 * with pulseOf and answers it, rejects it, lets it time out or leaves it open, while a signal spy
 * records pairs of state and reason. A rejected or timed-out pulse ends in Stopped and is followed
 * by a closing pulse with timeout 0, whereas an action glitch stops without one. Much of this runs
 * through the event loop, hence the waits before the checks.
 */
#include <QtTest>

#include "pxa/core/metatypes.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"
#include "pxa/sync/connectionpulser.h"

#include "support/linktimingguard.h"
#include "support/requestfakes.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

const ConnectionInfo info(QHostAddress(QStringLiteral("127.0.0.2")));

// The pulse fields of a queued connection-pulse command.
struct Pulse
{
    // The -1 values remain when a command has another header or a short payload, so a comparison
    // with a real value fails.
    int type = -1;
    bool takeOver = false;
    int timeout = -1;
    int monitoring = -1;
};

// Byte 1 of the payload is the take-over flag, bytes 2 and 3 the timeout with the low byte first,
// byte 4 the monitoring period. 7000 is 0x1B58, sent as 58 1B and read as 0x58 + 0x1B * 256.
Pulse pulseOf(const DeviceCommand &command)
{
    Pulse p;
    const auto *h = dynamic_cast<const BasicHeader *>(command.header.data());
    if (!h)
        return p;
    const QByteArray b = h->payload();
    p.type = h->type();
    if (b.size() >= 5) {
        p.takeOver = b.at(1) != 0;
        p.timeout = quint8(b.at(2)) | (quint8(b.at(3)) << 8);
        p.monitoring = quint8(b.at(4));
    }
    return p;
}

using States = QList<QPair<int, int>>;

// Turns the recorded signals into plain integers, so that a whole sequence can be compared at
// once.
States statesOf(const QSignalSpy &spy)
{
    States s;
    for (const auto &args : spy)
        s.append({args.at(0).toInt(), args.at(1).toInt()});
    return s;
}

// A fake device with its communicator and the pulser under test.
struct Rig
{
    // Must outlive the device, which cancels an open pulse through it; the destructor deletes the
    // device while this member still exists. The pulser goes with the device, and the spy comes
    // last because it needs the pulser.
    FakeCommunicator comm;
    FakeDevice *device;
    ConnectionPulser *pulser;
    QSignalSpy states;

    explicit Rig(int links = 1)
        : device(new FakeDevice(&comm, info, links))
        , pulser(new ConnectionPulser(device))
        , states(pulser, &ConnectionPulser::connectionStateChanged)
    {
    }
    ~Rig() { delete device; }

    // Waits until n commands are queued.
    bool waitQueued(int n) { return QTest::qWaitFor([&] { return comm.queued.size() >= n; }, 2000); }
};

} // namespace

class TestConnectionPulser : public QObject
{
    Q_OBJECT
    const LinkTimingGuard timing{LinkTiming::defaults()};

private slots:
    void initTestCase() { registerMetaTypes(); }
    void answeredPulseMakesTheConnectionActive();
    void takeOverIsAskedForInOnePulseOnly();
    void noSecondPulseWhileOneIsUnanswered();
    void failedPulseStopsWithItsReason_data();
    void failedPulseStopsWithItsReason();
    void brokenAnswerStops();
    void actionGlitchStopsOnlyAnActiveConnection();
    void stopWhileStoppedDoesNothing();
    void laterStopClearsTakeOverPermission();
    void deviceGoneCancelsThePulseAndTheTimer();
};

void TestConnectionPulser::answeredPulseMakesTheConnectionActive()
{
    Rig rig;
    QVERIFY(rig.pulser->startPulsing(20, 7000, false) != nullptr);
    // The signal always has a reason argument; StopRequested is what it holds while nothing has
    // failed.
    QCOMPARE(statesOf(rig.states), (States{{ConnectionPulser::Pulsing, ConnectionPulser::StopRequested}}));
    QVERIFY(rig.waitQueued(1));
    const Pulse p = pulseOf(rig.comm.queued.at(0));
    QCOMPARE(p.type, 0x09);
    QCOMPARE(p.timeout, 7000);
    // No monitoring period has been set yet, so the pulse carries 0.
    QCOMPARE(p.monitoring, 0);
    QVERIFY(!p.takeOver);
    QVERIFY(rig.pulser->isTimerRunning());

    // The next pulse carries the monitoring period set meanwhile.
    rig.pulser->setMonitoringPeriod(10);
    rig.comm.answer(rig.comm.queued.at(0));
    QTRY_VERIFY(rig.pulser->isActive());
    QCOMPARE(statesOf(rig.states), (States{{ConnectionPulser::Pulsing, ConnectionPulser::StopRequested},
                                           {ConnectionPulser::Active, ConnectionPulser::StopRequested}}));
    QVERIFY(rig.waitQueued(2));
    QCOMPARE(pulseOf(rig.comm.queued.at(1)).monitoring, 10);

    // Pulses keep being answered: the state stays without further signals.
    rig.comm.answer(rig.comm.queued.at(1));
    QVERIFY(rig.waitQueued(3));
    QVERIFY(rig.pulser->isActive());
    // Still the two signals from above: an answer in the Active state emits none.
    QCOMPARE(rig.states.count(), 2);
    rig.pulser->stop();
}

void TestConnectionPulser::takeOverIsAskedForInOnePulseOnly()
{
    Rig rig;
    rig.pulser->startPulsing(10, 7000, true);
    QVERIFY(rig.waitQueued(1));
    rig.comm.answer(rig.comm.queued.at(0));
    QVERIFY(rig.waitQueued(2));
    // Both pulses come from one startPulsing call with take-over; the flag is gone from the
    // second.
    QVERIFY(pulseOf(rig.comm.queued.at(0)).takeOver);
    QVERIFY(!pulseOf(rig.comm.queued.at(1)).takeOver);
}

void TestConnectionPulser::noSecondPulseWhileOneIsUnanswered()
{
    Rig rig;
    auto *timer = rig.pulser->findChild<QTimer *>();
    QVERIFY(timer);
    // Counting the timer's own ticks proves that it kept running, so the single queued command is
    // due to skipped pulses and not to a stopped timer.
    QSignalSpy ticks(timer, &QTimer::timeout);
    // Each call covers one message and must come before it is printed. The test fails if one of
    // the three does not appear.
    QTest::ignoreMessage(QtDebugMsg, "Skipping LiveModePulse...");
    QTest::ignoreMessage(QtDebugMsg, "Skipping LiveModePulse...");
    QTest::ignoreMessage(QtDebugMsg, "Skipping LiveModePulse...");
    rig.pulser->startPulsing(5, 7000, false);
    QTRY_VERIFY(ticks.count() >= 3);
    QCOMPARE(rig.comm.queued.size(), 1);
    rig.pulser->stop();
}

void TestConnectionPulser::failedPulseStopsWithItsReason_data()
{
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("mayTakeOver");

    // Take-over needs both code 3 and flag 1. The next two rows each take one of them away, and
    // the code and flags of the last row are not used.
    QTest::newRow("busy, take-over allowed") << false << 3 << 1 << int(ConnectionPulser::PulseRejected) << true;
    QTest::newRow("busy, flag clear") << false << 3 << 0 << int(ConnectionPulser::PulseRejected) << false;
    QTest::newRow("other refusal with flag") << false << 1 << 1 << int(ConnectionPulser::PulseRejected) << false;
    QTest::newRow("timed out") << true << 0 << 0 << int(ConnectionPulser::PulseTimedOut) << false;
}

void TestConnectionPulser::failedPulseStopsWithItsReason()
{
    QFETCH(bool, timeOut);
    QFETCH(int, code);
    QFETCH(int, flags);
    QFETCH(int, reason);
    QFETCH(bool, mayTakeOver);

    Rig rig;
    rig.pulser->startPulsing(3000, 7000, false);
    QVERIFY(rig.waitQueued(1));
    if (timeOut)
        emit rig.comm.cmdTimedOut(rig.comm.queued.at(0));
    else
        rig.comm.reject(rig.comm.queued.at(0), quint16(code), quint16(flags));
    // The result of the pulse reaches the pulser through the event loop, so the state is polled.
    QTRY_COMPARE(rig.pulser->state(), ConnectionPulser::Stopped);
    QCOMPARE(statesOf(rig.states).last(), qMakePair(int(ConnectionPulser::Stopped), reason));
    QCOMPARE(rig.pulser->mayTakeOver(), mayTakeOver);
    QVERIFY(!rig.pulser->isTimerRunning());

    // The closing pulse: connection ends at once, no monitoring.
    QVERIFY(rig.waitQueued(2));
    const Pulse closing = pulseOf(rig.comm.queued.at(1));
    QCOMPARE(closing.type, 0x09);
    QCOMPARE(closing.timeout, 0);
    QCOMPARE(closing.monitoring, 0);
    QVERIFY(!closing.takeOver);
}

void TestConnectionPulser::brokenAnswerStops()
{
    // A device without a command factory gives requests that cannot be
    // understood; the closing pulse fails the same way and is not watched.
    Rig rig(0);
    // The first and the third message belong to the opening and the closing pulse, the second to
    // the stop between them.
    QTest::ignoreMessage(QtWarningMsg, "Request queued no command");
    QTest::ignoreMessage(QtWarningMsg, "Received broken answer to connection pulse. Turning it off.");
    QTest::ignoreMessage(QtWarningMsg, "Request queued no command");
    rig.pulser->startPulsing(3000, 7000, false);
    QTRY_COMPARE(rig.pulser->state(), ConnectionPulser::Stopped);
    QCOMPARE(statesOf(rig.states).last(),
             qMakePair(int(ConnectionPulser::Stopped), int(ConnectionPulser::BrokenAnswer)));
}

void TestConnectionPulser::actionGlitchStopsOnlyAnActiveConnection()
{
    Rig rig;
    rig.pulser->startPulsing(3000, 7000, false);
    QVERIFY(rig.waitQueued(1));
    emit rig.device->actionGlitch();
    // No answer has come yet, so the state is still Pulsing and the glitch has no effect.
    QCOMPARE(rig.pulser->state(), ConnectionPulser::Pulsing);

    rig.comm.answer(rig.comm.queued.at(0));
    QTRY_VERIFY(rig.pulser->isActive());
    emit rig.device->actionGlitch();
    // Checked without waiting, so the glitch must be handled during the emit itself.
    QCOMPARE(rig.pulser->state(), ConnectionPulser::Stopped);
    QCOMPARE(statesOf(rig.states).last(),
             qMakePair(int(ConnectionPulser::Stopped), int(ConnectionPulser::ActionGlitch)));
    // No closing pulse after a glitch.
    QCoreApplication::processEvents();
    QCOMPARE(rig.comm.queued.size(), 1);
}

void TestConnectionPulser::stopWhileStoppedDoesNothing()
{
    Rig rig;
    rig.pulser->stop();
    rig.pulser->stopPulsing(ConnectionPulser::PulseTimedOut);
    QCoreApplication::processEvents();
    // Neither a signal nor a closing pulse may come from a pulser that was not started.
    QCOMPARE(rig.states.count(), 0);
    QCOMPARE(rig.comm.queued.size(), 0);
}

void TestConnectionPulser::laterStopClearsTakeOverPermission()
{
    Rig rig;
    rig.pulser->startPulsing(3000, 7000, false);
    QVERIFY(rig.waitQueued(1));
    rig.comm.reject(rig.comm.queued.at(0), DeviceErrorCode::Busy, 1);
    QTRY_VERIFY(rig.pulser->mayTakeOver());

    // A take-over attempt that is stopped for another reason forgets the permission.
    rig.pulser->startPulsing(3000, 7000, true);
    // The new start already clears the permission, and the stop after it must not bring it back.
    QVERIFY(!rig.pulser->mayTakeOver());
    rig.pulser->stop();
    QVERIFY(!rig.pulser->mayTakeOver());
}

void TestConnectionPulser::deviceGoneCancelsThePulseAndTheTimer()
{
    // No Rig here: the test deletes the device itself, and the Rig destructor would delete it a
    // second time.
    FakeCommunicator comm;
    auto *device = new FakeDevice(&comm, info);
    auto *pulser = new ConnectionPulser(device);
    QPointer<ConnectionPulser> guard(pulser);
    pulser->startPulsing(3000, 7000, false);
    // The pulse has to be in the queue before the device goes, otherwise there would be nothing to
    // cancel.
    QTRY_COMPARE(comm.queued.size(), 1);
    delete device;
    // The pulser is destroyed together with its device.
    QVERIFY(guard.isNull());
    QTRY_COMPARE(comm.cancelled.size(), 1);
    // The sequence number ties the cancellation to the pulse that was open.
    QCOMPARE(comm.cancelled.at(0).seqNumber(), comm.queued.at(0).seqNumber());
    // No further pulse goes out.
    QCoreApplication::processEvents();
    QCOMPARE(comm.queued.size(), 1);
}

HALCYRA_TEST_MAIN(TestConnectionPulser)
#include "tst_connectionpulser.moc"
