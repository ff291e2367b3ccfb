// The protocol engine against a fake exchanger. Attempt expiries are driven by
// calling the time-out slots, so nothing depends on real time.
#include <QtTest>
#include <optional>

#include "fakeexchanger.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"
#include "support/linktimingguard.h"
#include "support/testmain.h"

using namespace Pxa;

// An engine without version specifics: every version-2 message is a header,
// the attempt time-out is the command's own, nothing can be aborted.
class PlainEngine : public AbstractDEProtocol
{
public:
    using AbstractDEProtocol::AbstractDEProtocol;
    // The engine reports this index as the third argument of newProtocolStarted, which
    // firstPacketStartsProtocolWithoutOnline() checks against 1.
    int protocolVersionIndex() const override { return 1; }
    void startBlockTransfer(const DeviceCommand &) override {}
    void resetBlockTransfer() override {}
    // Nothing is filtered or rejected here, so the bytes built by answer() reach the engine's own
    // sequence number and unique id checks unchanged.
    AbstractHeaderPtr handleIncoming(const QByteArray &bytes) override
    {
        return AbstractHeaderPtr(new BasicHeader(bytes));
    }
    QByteArray blockTransferData(quint16) override { return QByteArray(); }
    bool resendBlock() override { return false; }
    // The final flag alone decides. An answer with flags 0x0003 still has EXP set and leaves the
    // command waiting, while 0x0001 completes it.
    bool isResponseComplete(const AbstractHeader &h) override { return h.isFinal(); }
    // The value also shows up in the engine's "timed out after 60000 ms" message, which
    // neverAnsweredIsSentFourTimes() expects.
    int currentCmdTimeout() const override { return currentCommand().timeout; }
};

static const QHostAddress peerAddress("127.0.0.2");

// Builds a command with an empty block payload. DeviceCommand equality compares header content and
// ignores the time-outs, so a fresh command(1) equals the one queued earlier; the tests rely on
// this when they look into the exchanger's lists.
static DeviceCommand command(quint16 seq, quint8 type = 0x02, int timeout = 60000)
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setType(type);
    h->setFlag(BasicHeader::EXP);
    h->setSeqNumber(seq);
    DeviceCommand c(ConnectionInfo(peerAddress), h, {});
    // Has to follow the constructor, which fills in the default from the timing profile. With
    // 60000 ms no attempt expires by itself during a test.
    c.timeout = timeout;
    return c;
}

// Builds the raw bytes of a reply. The default flags 0x0001 mean a plain RES; the default unique
// id is the same for each call, so successive answers seem to come from one device.
static QByteArray answer(quint16 seq, quint32 uid = 0x11223344, quint8 type = 0x02, quint16 flags = 0x0001)
{
    BasicHeader h;
    h.setType(type);
    h.clearFlags();
    // setFlag() takes a bit number and not a mask, so the mask is taken apart: 0x0003 sets bit 0
    // (RES) and bit 1 (EXP).
    for (int bit = 0; bit < 16; ++bit)
        if (flags & (1u << bit))
            h.setFlag(bit);
    h.setSeqNumber(seq);
    h.setUniqueId(uid);
    return h.toByteArray();
}

class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void neverAnsweredIsSentFourTimes();
    void commandsGoOneAfterTheOther();
    void responsesMatchBySequenceNumber();
    void lateAndDuplicateAnswers();
    void firstPacketStartsProtocolWithoutOnline();
    void connectionTimeoutFailsPendingAndComesBack();
    void packetsHoldTheConnectionUntilSilence();
    void uniqueIdChangeFailsPending();
    void longTimeoutExtendsSupervision_data();
    void longTimeoutExtendsSupervision();
    void peerNotReadyForcesTimeout();
    void cancelQueuedAndCurrent();
    void progressResetsTries();
    void abortAllFailsEverything();
    void supervisionOff();

private:
    // Optional, so that the profile can be put in place by init() and dropped by cleanup() at a
    // chosen point instead of living as long as the test object.
    std::optional<LinkTimingGuard> timing;
    FakeExchanger *ex = nullptr;
    PlainEngine *engine = nullptr;
};

// Qt Test runs this before each test function, so each one starts with an idle engine and empty
// exchanger lists. The timing profile is set before the engine exists, so the 5000 ms connection
// time-out applies to it from the start.
void TestEngine::init()
{
    LinkTiming t = LinkTiming::defaults();
    t.connectionTimeoutMs = 5000;
    timing.emplace(t);
    ex = new FakeExchanger;
    engine = new PlainEngine(*ex);
}

void TestEngine::cleanup()
{
    // The engine was given a reference to the exchanger, so it must go first; the other order
    // would leave it with a dangling reference during its destruction.
    delete engine;
    delete ex;
    timing.reset();
}

// One first send plus three resends makes four. The fourth expiry sends nothing more for this
// command and reports it as timed out.
void TestEngine::neverAnsweredIsSentFourTimes()
{
    const DeviceCommand first = command(1);
    const DeviceCommand second = command(2);
    engine->queueCmd(first);
    engine->queueCmd(second);
    QCOMPARE(ex->sent.size(), 1);
    for (int t = 1; t <= 3; ++t) {
        // ignoreMessage() is also an assertion: the test fails if the message does not come. It
        // has to be set up before the call that logs, once for each expected message.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("timed out after 60000 ms\\.$"));
        const QString resend = QStringLiteral("Resend %1 (try # %2 cmd )").arg(first.toString()).arg(t);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(resend));
        engine->onCmdTimeout();
        QCOMPARE(ex->sent.size(), 1 + t);
        QVERIFY(ex->timedOut.isEmpty());
    }
    QCOMPARE(ex->sentCommands.size(), 4);
    // The try count is used up here: no resend, the command lands in timedOut, and the fifth
    // message that goes out belongs to the second command.
    engine->onCmdTimeout();
    QCOMPARE(ex->timedOut, QList<DeviceCommand>{first});
    // The next command goes out right away.
    QCOMPARE(ex->sent.size(), 5);
    QCOMPARE(ex->sentCommands.last(), second);
    // The count belongs to the current command, so the second one starts with its full number of
    // attempts.
    QCOMPARE(engine->tries(), 0);
}

void TestEngine::commandsGoOneAfterTheOther()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    engine->queueCmd(command(1));
    engine->queueCmd(command(2));
    QCOMPARE(ex->sent.size(), 1);
    // queuedCount() leaves out the command in flight: two were queued, one is current, one waits.
    QCOMPARE(engine->queuedCount(), 1);
    QVERIFY(engine->isBusy());
    engine->processPacket(answer(1));
    QCOMPARE(responses.size(), 1);
    QCOMPARE(ex->sent.size(), 2);
    QCOMPARE(engine->currentCommand().seqNumber(), 2);
    engine->processPacket(answer(2));
    QCOMPARE(responses.size(), 2);
    QVERIFY(!engine->isBusy());
    // The signal carries the command as argument 0 and the response header as argument 1. The
    // comparison is by content, so a newly built command(2) will do.
    QCOMPARE(responses.at(1).at(0).value<DeviceCommand>(), command(2));
}

// Only an answer that carries the current sequence number and is final ends the command. Each
// other packet here must leave the response count at 0 and the engine busy.
void TestEngine::responsesMatchBySequenceNumber()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    engine->queueCmd(command(5));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Reporting unasked response: BH\\(type=0x2 \\(RES\\), seq=0x4,"));
    engine->processPacket(answer(4));
    QCOMPARE(responses.size(), 0);
    QVERIFY(engine->isBusy());
    // A discovery answer (type 0) with another number is dropped silently.
    engine->processPacket(answer(9, 0x11223344, 0));
    QCOMPARE(responses.size(), 0);
    // An answer that still expects more is not the response.
    engine->processPacket(answer(5, 0x11223344, 0x02, 0x0003));
    QCOMPARE(responses.size(), 0);
    engine->processPacket(answer(5));
    QCOMPARE(responses.size(), 1);
    const auto header = responses.at(0).at(1).value<AbstractHeaderPtr>();
    QCOMPARE(header->seqNumber(), quint16(5));
    QVERIFY(!engine->isBusy());
}

// Covers answers that come at the wrong time: after the command was given up, twice in a row, and
// after a newer command has taken over.
void TestEngine::lateAndDuplicateAnswers()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    engine->queueCmd(command(1));
    engine->queueCmd(command(2));
    for (int i = 0; i < 4; ++i)
        engine->onCmdTimeout(); // command 1 gives up, command 2 is current
    QCOMPARE(ex->timedOut.size(), 1);
    // Sequence number 1 no longer matches, because command 2 is current. Its answer is still
    // awaited, so the engine stays busy.
    engine->processPacket(answer(1)); // late answer to the given-up command
    QCOMPARE(responses.size(), 0);
    QVERIFY(engine->isBusy());
    engine->processPacket(answer(2));
    QCOMPARE(responses.size(), 1);
    // A copy of the last answer before another command is taken matches again.
    engine->processPacket(answer(2));
    // The finished command stays the current one until another replaces it, so a receiver can get
    // receivedResponse twice for a single command.
    QCOMPARE(responses.size(), 2);
    // Once another command is current it does not.
    engine->queueCmd(command(3));
    engine->processPacket(answer(2));
    QCOMPARE(responses.size(), 2);
}

// The first packet announces the protocol but not an online change: onlineStateChanged reports
// transitions, and no offline state was reported before. A second packet with the same id
// announces nothing.
void TestEngine::firstPacketStartsProtocolWithoutOnline()
{
    QSignalSpy started(engine, &AbstractDEProtocol::newProtocolStarted);
    QSignalSpy online(engine, &AbstractDEProtocol::onlineStateChanged);
    engine->noteAlive(0xCAFE);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).at(1).toUInt(), 0xCAFEu);
    QCOMPARE(started.at(0).at(2).toInt(), 1);
    QCOMPARE(online.size(), 0);
    engine->noteAlive(0xCAFE);
    QCOMPARE(started.size(), 1);
    QCOMPARE(online.size(), 0);
}

// Losing the connection fails the command in flight and then the waiting ones, in queue order. The
// unique id is kept, so a later packet from the same device only flips the state back to online.
void TestEngine::connectionTimeoutFailsPendingAndComesBack()
{
    QSignalSpy online(engine, &AbstractDEProtocol::onlineStateChanged);
    engine->noteAlive(0xCAFE);
    engine->queueCmd(command(1));
    engine->queueCmd(command(2));
    QTest::ignoreMessage(QtDebugMsg, "Connection to 0xcafe timed out");
    engine->onConnectionTimeout();
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // comma and see too many macro arguments.
    QCOMPARE(ex->timedOut, (QList<DeviceCommand>{command(1), command(2)}));
    QCOMPARE(online.size(), 1);
    QCOMPARE(online.at(0).at(1).toUInt(), 0xCAFEu);
    QCOMPARE(online.at(0).at(3).toBool(), false);
    QVERIFY(!engine->isBusy());
    QCOMPARE(engine->uniqueId(), 0xCAFEu);
    // Number 7 matches no command on purpose: a packet counts as a sign of life whether or not it
    // answers something.
    engine->processPacket(answer(7, 0xCAFE));
    QCOMPARE(online.size(), 2);
    QCOMPARE(online.at(1).at(3).toBool(), true);
    QVERIFY(engine->isConnectionTimerActive());
}

// The one test that lets the supervision timer really run, which is why it uses a short time-out
// and an engine of its own.
void TestEngine::packetsHoldTheConnectionUntilSilence()
{
    LinkTiming t = LinkTiming::current();
    t.connectionTimeoutMs = 300;
    LinkTiming::setCurrent(t);
    // Created after the profile change so that the 300 ms apply to it. It shares the exchanger of
    // the fixture and, being local, is gone before cleanup() deletes that.
    PlainEngine peer(*ex);
    QSignalSpy online(&peer, &AbstractDEProtocol::onlineStateChanged);
    peer.noteAlive(0xCAFE);
    // A packet every 50 ms for more than three connection time-outs.
    QElapsedTimer sinceLast;
    int packets = 0;
    QTimer feeder;
    connect(&feeder, &QTimer::timeout, this, [&]() {
        // Started just before noteAlive() restarts the supervision, so the measured time is never
        // shorter than the real silence and the lower limit below holds.
        sinceLast.start();
        peer.noteAlive(0xCAFE);
        if (++packets == 20)
            feeder.stop();
    });
    feeder.start(50);
    // Runs the event loop while waiting, without which neither timer would fire. Twenty packets at
    // 50 ms take about 1000 ms, against 900 ms for three time-outs.
    QTRY_COMPARE_WITH_TIMEOUT(packets, 20, 10000);
    QCOMPARE(online.size(), 0);
    QVERIFY(peer.isConnectionTimerActive());
    // Then silence: offline once, never before a time-out after the last packet.
    QTest::ignoreMessage(QtDebugMsg, "Connection to 0xcafe timed out");
    QVERIFY(online.wait(5000));
    // Qt's coarse timers may fire up to 5 % early; offline before that would
    // mean a packet did not restart the supervision.
    QVERIFY2(sinceLast.elapsed() >= 285, qPrintable(QString::number(sinceLast.elapsed())));
    QCOMPARE(online.size(), 1);
    QCOMPARE(online.at(0).at(3).toBool(), false);
    QVERIFY(!peer.isConnectionTimerActive());
    // A long command still extends the supervision, and the next packet ends
    // the extension.
    QTest::ignoreMessage(QtDebugMsg, "Extending connection timeout to 20 seconds");
    // 20000 ms is longer than the 300 ms supervision, so the interval is raised to the command's
    // own time-out; otherwise the connection would be declared lost while the device may still be
    // working.
    peer.queueCmd(command(1, 2, 20000));
    QCOMPARE(peer.connectionTimerInterval(), 20000);
    peer.noteAlive(0xCAFE);
    QCOMPARE(peer.connectionTimerInterval(), 300);
    QVERIFY(peer.isConnectionTimerActive());
}

// The answer has the right sequence number but comes from another id. Both commands fail, the old
// id goes offline and then the new one online, in that order.
void TestEngine::uniqueIdChangeFailsPending()
{
    QSignalSpy started(engine, &AbstractDEProtocol::newProtocolStarted);
    QSignalSpy online(engine, &AbstractDEProtocol::onlineStateChanged);
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    engine->noteAlive(0x1);
    engine->queueCmd(command(1));
    engine->queueCmd(command(2));
    QTest::ignoreMessage(QtWarningMsg,
                         "uniqueId changed from 0x1 to 0x2 . It seems we're not talking to the device we addressed.");
    engine->processPacket(answer(1, 0x2));
    QCOMPARE(ex->timedOut.size(), 2);
    QCOMPARE(responses.size(), 0); // the check failed: the answer is not reported
    QCOMPARE(online.size(), 2);
    QCOMPARE(online.at(0).at(1).toUInt(), 0x1u);
    QCOMPARE(online.at(0).at(3).toBool(), false);
    QCOMPARE(online.at(1).at(1).toUInt(), 0x2u);
    QCOMPARE(online.at(1).at(3).toBool(), true);
    QCOMPARE(started.size(), 1); // only for the first id
    QCOMPARE(engine->uniqueId(), 0x2u);
}

// The rows sit around the 5000 ms set in init(): an equal time-out does not extend, one
// millisecond more does.
void TestEngine::longTimeoutExtendsSupervision_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<bool>("extended");
    QTest::newRow("20000") << 20000 << true;
    QTest::newRow("5000") << 5000 << false;
    QTest::newRow("5001") << 5001 << true;
}

void TestEngine::longTimeoutExtendsSupervision()
{
    QFETCH(int, timeout);
    QFETCH(bool, extended);
    // The message is expected only when extending. Integer division makes the text say 5 seconds
    // for 5001 ms.
    if (extended)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Extending connection timeout to %1 seconds")
                                                        .arg(timeout / 1000)));
    engine->queueCmd(command(1, 2, timeout));
    // Queueing a command starts the supervision by itself; no packet has come in yet.
    QVERIFY(engine->isConnectionTimerActive());
    QCOMPARE(engine->connectionTimerInterval(), extended ? timeout : 5000);
}

void TestEngine::peerNotReadyForcesTimeout()
{
    ex->ready = false;
    QTest::ignoreMessage(QtWarningMsg, "Forcing timeout, not ready for 127.0.0.2");
    engine->queueCmd(command(1));
    QCOMPARE(ex->sent.size(), 0);
    // The failure arrives through the event loop and not from inside queueCmd(). The wait is far
    // shorter than the command's 60000 ms, so the time-out must really have been forced.
    QTRY_COMPARE(ex->timedOut.size(), 1);
    QCOMPARE(ex->sentCommands.size(), 0);
}

// A waiting command is simply removed and not reported as timed out. The current one stays until
// its next expiry, then fails without the usual resends.
void TestEngine::cancelQueuedAndCurrent()
{
    engine->queueCmd(command(1));
    engine->queueCmd(command(2));
    engine->queueCmd(command(3));
    QTest::ignoreMessage(QtDebugMsg, "Cancelled cmd seqNumber: 0x2");
    engine->cancelCmd(command(2));
    QCOMPARE(engine->queuedCount(), 1);
    // The current command cannot be aborted here: it fails at the next expiry.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(command(1).toString() + " could not be aborted."));
    engine->cancelCmd(command(1));
    engine->onCmdTimeout();
    QCOMPARE(ex->timedOut, QList<DeviceCommand>{command(1)});
    // Command 1 and command 3, once each: the cancelled command 1 was not sent again at its
    // expiry.
    QCOMPARE(ex->sentCommands.size(), 2);
    QCOMPARE(ex->sentCommands.last(), command(3)); // command 2 never went out
    // Unknown commands are ignored.
    engine->cancelCmd(command(42));
    QVERIFY(engine->isBusy());
}

// Progress gives the command a fresh set of attempts. After two expiries and a progress report,
// three more expiries are survived and only the fourth one fails it.
void TestEngine::progressResetsTries()
{
    QSignalSpy progressed(engine, &AbstractDEProtocol::cmdProgressed);
    engine->queueCmd(command(1));
    engine->onCmdTimeout();
    engine->onCmdTimeout();
    QCOMPARE(engine->tries(), 2);
    engine->reportProgress(0.5);
    QCOMPARE(engine->tries(), 0);
    QCOMPARE(progressed.size(), 1);
    QCOMPARE(progressed.at(0).at(1).toDouble(), 0.5);
    for (int i = 0; i < 3; ++i)
        engine->onCmdTimeout();
    QVERIFY(ex->timedOut.isEmpty());
    engine->onCmdTimeout();
    QCOMPARE(ex->timedOut.size(), 1);
}

// The command in flight and the waiting ones are reported to the exchanger as timed out, so none
// vanishes without a result.
void TestEngine::abortAllFailsEverything()
{
    engine->queueCmd(command(1));
    engine->queueCmd(command(2));
    engine->abortAll();
    QCOMPARE(ex->timedOut, (QList<DeviceCommand>{command(1), command(2)}));
    QVERIFY(!engine->isBusy());
    // The shared form does the same when released.
    auto shared = AbstractDEProtocol::makeShared(new PlainEngine(*ex));
    shared->queueCmd(command(3));
    shared.reset();
    QCOMPARE(ex->timedOut.size(), 3);
    QCOMPARE(ex->timedOut.last(), command(3));
}

// With supervision stopped, packets cause no online signal. On an id change only the offline half
// appears, where uniqueIdChangeFailsPending() sees an offline and an online signal.
void TestEngine::supervisionOff()
{
    QSignalSpy online(engine, &AbstractDEProtocol::onlineStateChanged);
    engine->stopConnectionSupervision();
    QVERIFY(!engine->isConnectionTimerActive());
    engine->noteAlive(0x1);
    engine->processPacket(answer(1, 0x1));
    QCOMPARE(online.size(), 0);
    // Only a change of the unique id produces the offline signal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^uniqueId changed from 0x1 to 0x2"));
    engine->processPacket(answer(1, 0x2));
    QCOMPARE(online.size(), 1);
    QCOMPARE(online.at(0).at(3).toBool(), false);
}

// The moc include below is required because the Q_OBJECT class is defined in this source file and
// not in a header.
HALCYRA_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
