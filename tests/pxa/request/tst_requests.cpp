/*
 * Drives request objects against a fake communicator and checks how each one starts, reports
 * progress and ends. A test builds a request on the fake device, calls send, waits for the
 * commands to appear in the communicator's queue, then emits an answer, rejection, time-out or
 * progress report by hand. Queueing and ending take place in later turns of the event loop, so
 * those checks use the QTRY macros. A request that has ended deletes itself, which is why tests
 * watch it through QPointer and copy its results inside slots connected to finished or failed. The
 * communicator and device are shared members, made anew around every test run.
 */
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/linktiming.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "support/testmain.h"

#include "support/linktimingguard.h"
#include "support/requestfakes.h"

using namespace Pxa;


namespace {

const QHostAddress deviceIp(QStringLiteral("127.0.0.2"));

// The request calls the builder once for each command factory of the device, so this one identify
// turns into two commands on a device with two links.
SimpleCommandRequest::CommandBuilder identifyBuilder()
{
    return [](AbstractDeviceCommandFactory *f) { return QList<DeviceCommand>{f->identify(0)}; };
}

// A request whose answer handling throws, as a conversion of a bad answer does.
class ThrowingRequest : public DeviceRequest
{
public:
    using DeviceRequest::DeviceRequest;

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *f) override { return {f->identify(0)}; }
    // Throws from inside the delivery of an answer. The request is expected to catch this and end
    // with ApplicationError, so that nothing escapes into the code that emitted the response.
    void handleResponse(const AbstractHeaderPtr &, const QByteArray &) override
    {
        throw Pxa::Exception(QStringLiteral("cannot use answer"));
    }
};

// A request that sends two commands one after the other in weight.
class HalvesRequest : public SimpleCommandRequest
{
public:
    using SimpleCommandRequest::SimpleCommandRequest;

protected:
    // Puts a command's progress into the upper half of the range: a report of 0.2 becomes 0.5 +
    // 0.1 = 0.6. A raw value passed on without mapping would therefore show up in the tests. A
    // request that has heard no report still has progress 0.0, not 0.5.
    double mapProgress(double p) override { return 0.5 + p / 2; }
};

// A communicator that tells how many connections its command signals have.
class CountingCommunicator : public FakeCommunicator
{
public:
    // QObject::receivers is protected, so counting needs a subclass. The signatures are compared
    // as text, and one that does not match the signal's declaration counts as zero receivers; keep
    // them in step with the communicator's signals.
    int commandSignalReceivers() const
    {
        return receivers(SIGNAL(cmdSent(Pxa::DeviceCommand))) + receivers(SIGNAL(cmdTimedOut(Pxa::DeviceCommand)))
            + receivers(SIGNAL(cmdProgressed(Pxa::DeviceCommand, double)))
            + receivers(SIGNAL(receivedResponse(Pxa::DeviceCommand, Pxa::AbstractHeaderPtr, QByteArray)));
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration and calls init and cleanup around each
// data row. A slot ending in _data supplies the rows for the test with the same name.
class TestRequests : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failureReasonTexts_data();
    void failureReasonTexts();
    void finishesAfterEveryFactoryAnswered();
    void endsOnceWithItsReason_data();
    void endsOnceWithItsReason();
    void endsWithoutCommunicator_data();
    void endsWithoutCommunicator();
    void ignoresOtherRequestsCommands();
    void manyRequestsInFlightHearOnlyTheirOwnCommands();
    void cancelBeforeSendDoesNothing();
    void progressIsMappedAndOneWhenFinished();
    void timeoutAppliesToLaterCommandsAndFollowsTheProfile();
    void ancillaryNotificationGoesToTheDevice();
    void retainLocalIp();
    void deviceOperations();

private:
    // Both objects are owned by the test and replaced for every run, so queued or cancelled
    // commands of one test cannot be seen by the next.
    FakeCommunicator *comm = nullptr;
    FakeDevice *device = nullptr;
};

void TestRequests::init()
{
    comm = new FakeCommunicator;
    // The last argument is the number of links. With one link a request queues one identify, which
    // lets tests wait for a queue size of 1.
    device = new FakeDevice(comm, ConnectionInfo(deviceIp), 1);
}

void TestRequests::cleanup()
{
    // The device was built on the communicator, so it goes first.
    delete device;
    delete comm;
}

void TestRequests::failureReasonTexts_data()
{
    // The reason travels as a plain int, not as the enumeration, so that rows can hold values the
    // enumeration does not have.
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("aborted") << 0 << "The request has been aborted.";
    QTest::newRow("rejected") << 1 << "Request rejected by device.";
    QTest::newRow("timed out") << 2 << "Request timed out.";
    QTest::newRow("application error") << 3 << "Error processing request.";
    // 4 and -1 lie just outside the known range 0 to 3. Both fall back to the text of reason 0
    // instead of giving an empty string.
    QTest::newRow("out of range") << 4 << "The request has been aborted.";
    QTest::newRow("negative") << -1 << "The request has been aborted.";
}

void TestRequests::failureReasonTexts()
{
    QFETCH(int, reason);
    QFETCH(QString, text);
    QCOMPARE(AbstractRequest::failureReasonText(reason), text);
}

void TestRequests::finishesAfterEveryFactoryAnswered()
{
    // Two links make two commands, so a single answer must not be enough to finish.
    FakeDevice twoLinks(comm, ConnectionInfo(deviceIp), 2);
    QPointer<SimpleCommandRequest> request = new SimpleCommandRequest(&twoLinks, identifyBuilder());
    QSignalSpy finished(request.data(), &AbstractRequest::finished);
    QSignalSpy failed(request.data(), &AbstractRequest::failed);
    QVERIFY(!request->isStarted());
    request->send();
    QVERIFY(request->isStarted());
    // The state is Queued as soon as send returns, although the communicator's own queue is still
    // empty at this point.
    QCOMPARE(request->state(), BasicRequest::Queued);
    QCOMPARE(request->commandCount(), 2);
    // Commands reach the communicator in a later turn.
    QVERIFY(comm->queued.isEmpty());
    QTRY_COMPARE(comm->queued.size(), 2);
    // The same builder made both commands. They must still differ, or an answer to one would count
    // for the other.
    QVERIFY(comm->queued.at(0) != comm->queued.at(1));

    // One sent command out of two is enough to move the whole request to Sent.
    emit comm->cmdSent(comm->queued.at(0));
    QCOMPARE(request->state(), BasicRequest::Sent);

    // The second command is answered first, which shows that the order of the answers does not
    // matter.
    comm->answer(comm->queued.at(1));
    QTRY_COMPARE(request->answerCount(), 1);
    QCOMPARE(finished.count(), 0);
    // Results are read inside the slot: the request is deleted afterwards.
    bool endedInSlot = false;
    double progressInSlot = 0;
    int codeInSlot = 0;
    connect(request.data(), &AbstractRequest::finished, this, [&]() {
        endedInSlot = request->isFinished();
        progressInSlot = request->progress();
        codeInSlot = request->errorCode().code;
    });
    comm->answer(comm->queued.at(0));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 0);
    QVERIFY(endedInSlot);
    QCOMPARE(progressInSlot, 1.0);
    // 0xFFFF is the code of a request for which no device reported an error. The time-out, cancel
    // and exception rows further down expect the same value.
    QCOMPARE(codeInSlot, 0xFFFF);
    // Deletion comes some time after the finished signal, so it has to be waited for.
    QTRY_VERIFY(request.isNull());
}

void TestRequests::endsOnceWithItsReason_data()
{
    // The word in this column selects both the kind of request to build and the event that is to
    // end it.
    QTest::addColumn<QString>("how");
    QTest::addColumn<AbstractRequest::FailureReason>("reason");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("timed out") << "timeout" << AbstractRequest::TimedOut << 0xFFFF;
    // 3 is the error code handed to reject in the test body. This is the one row where a device
    // reports a code.
    QTest::newRow("rejected") << "reject" << AbstractRequest::Rejected << 3;
    QTest::newRow("cancelled") << "cancel" << AbstractRequest::Aborted << 0xFFFF;
    QTest::newRow("answer handling throws") << "throw" << AbstractRequest::ApplicationError << 0xFFFF;
    QTest::newRow("no command queued") << "empty" << AbstractRequest::ApplicationError << 0xFFFF;
    QTest::newRow("builder throws") << "builderThrows" << AbstractRequest::ApplicationError << 0xFFFF;
    // Here the first link's command has already been built when the builder fails. The request
    // must still end as a whole and not go on with half its commands.
    QTest::newRow("builder throws for the second link") << "builderThrowsLate" << AbstractRequest::ApplicationError
                                                        << 0xFFFF;
}

void TestRequests::endsOnceWithItsReason()
{
    QFETCH(QString, how);
    QFETCH(AbstractRequest::FailureReason, reason);
    QFETCH(int, errorCode);

    FakeDevice twoLinks(comm, ConnectionInfo(deviceIp), 2);
    // Held through the common base class because ThrowingRequest is not a SimpleCommandRequest.
    QPointer<DeviceRequest> request;
    if (how == QLatin1String("throw")) {
        request = new ThrowingRequest(device);
    } else if (how == QLatin1String("empty")) {
        request = new SimpleCommandRequest(device, [](AbstractDeviceCommandFactory *) { return QList<DeviceCommand>(); });
    } else if (how == QLatin1String("builderThrows")) {
        request = new SimpleCommandRequest(device, [](AbstractDeviceCommandFactory *) -> QList<DeviceCommand> {
            throw Pxa::Exception(QStringLiteral("no such preset"));
        });
    } else if (how == QLatin1String("builderThrowsLate")) {
        // The counter is shared because a builder may be copied on its way into the request, and
        // each copy would otherwise count for itself. The first call sees 0 and returns a command,
        // the second sees 1 and throws.
        auto calls = std::make_shared<int>(0);
        request = new SimpleCommandRequest(&twoLinks, [calls](AbstractDeviceCommandFactory *f) {
            if ((*calls)++ > 0)
                throw Pxa::Exception(QStringLiteral("no such preset"));
            return QList<DeviceCommand>{f->identify(0)};
        });
    } else {
        // The time-out, reject and cancel rows run on two links, so one event has to end a request
        // that still waits for another command.
        request = new SimpleCommandRequest(&twoLinks, identifyBuilder());
    }
    QSignalSpy finished(request.data(), &AbstractRequest::finished);
    QSignalSpy failed(request.data(), &AbstractRequest::failed);
    // -1 is no expected value in any row, so a slot that did not run is noticed.
    int codeInSlot = -1;
    int flagsInSlot = -1;
    connect(request.data(), &AbstractRequest::failed, this, [&]() {
        codeInSlot = request->errorCode().code;
        flagsInSlot = request->errorCode().flags;
    });
    // Expected messages must be registered before the request emits them, and Qt Test fails the
    // test if one does not arrive. The pattern leaves the command's own text open.
    if (how == QLatin1String("throw"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error handling answer to .* : cannot use answer$"));
    if (how == QLatin1String("empty"))
        QTest::ignoreMessage(QtWarningMsg, "Request queued no command");
    if (how.startsWith(QLatin1String("builderThrows")))
        QTest::ignoreMessage(QtWarningMsg, "Could not build the commands of a request: no such preset");
    request->send();

    if (how == QLatin1String("empty") || how.startsWith(QLatin1String("builderThrows"))) {
        // A request that cannot be sent reports this in a later turn. Were it to fail inside send,
        // a caller that connects afterwards would miss the end.
        QCOMPARE(failed.count(), 0); // not inside send
    } else {
        QTRY_VERIFY(!comm->queued.isEmpty());
        // Just this command gets a report; a second one stays open, and the failure must not wait
        // for it.
        const DeviceCommand first = comm->queued.first();
        if (how == QLatin1String("timeout"))
            emit comm->cmdTimedOut(first);
        else if (how == QLatin1String("reject"))
            comm->reject(first, 3, 0x10);
        else if (how == QLatin1String("cancel"))
            request->cancel();
        else
            comm->answer(first);
    }
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), reason);
    QCOMPARE(codeInSlot, errorCode);
    // The flags are passed to reject as 0x10 and must reach the error code next to the number 3.
    if (how == QLatin1String("reject"))
        QCOMPARE(flagsInSlot, 0x10);
    // Cancelling reaches the communicator as one call, which carries the last command queued.
    if (how == QLatin1String("cancel")) {
        QTRY_COMPARE(comm->cancelled.size(), 1);
        QCOMPARE(comm->cancelled.first(), comm->queued.last());
    }
    // Late reports about its commands reach nobody; the request is gone.
    for (const DeviceCommand &c : comm->queued) {
        comm->answer(c);
        emit comm->cmdTimedOut(c);
    }
    // The spies keep their records after the request is deleted, so the counts below can still be
    // read.
    QTRY_VERIFY(request.isNull());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
}

void TestRequests::endsWithoutCommunicator_data()
{
    // There is no column for the outcome, because every row must end alike: one failure with
    // ApplicationError.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exchangerGone");
    QTest::newRow("simple command, no communicator") << "simple" << false;
    QTest::newRow("simple command, exchanger gone") << "simple" << true;
    QTest::newRow("device-data read, exchanger gone") << "readDeviceData" << true;
    QTest::newRow("device-data read on a factory, no communicator") << "readOnFactory" << false;
    QTest::newRow("device-data write, exchanger gone") << "writeDeviceData" << true;
    QTest::newRow("preset upload, no communicator") << "submitPreset" << false;
}

void TestRequests::endsWithoutCommunicator()
{
    QFETCH(QString, kind);
    QFETCH(bool, exchangerGone);
    // The device's communicator is null from the start or deleted under it.
    QPointer<FakeCommunicator> exchanger = new FakeCommunicator;
    DirectlyConnectedDevice dev(exchangerGone ? exchanger.data() : nullptr, ConnectionInfo(deviceIp), 0x42, 1);
    // The exchanger is deleted in both cases. Where the device was given a null pointer, this has
    // no effect on it; otherwise the device must notice and return null from communicator()
    // instead of a dangling pointer.
    delete exchanger.data();
    QVERIFY(!dev.communicator());
    // Used by the row that reads without a device. It lives on the stack of the test, so it is
    // still there when the request ends.
    V2DeviceCommandFactory factory(ConnectionInfo(deviceIp), 1);

    QPointer<BasicRequest> request;
    if (kind == QLatin1String("simple"))
        request = new SimpleCommandRequest(&dev, identifyBuilder());
    else if (kind == QLatin1String("readDeviceData"))
        request = new RetrieveDeviceDataRequest(&dev);
    else if (kind == QLatin1String("readOnFactory"))
        request = new RetrieveDeviceDataRequest(&factory, nullptr);
    else if (kind == QLatin1String("writeDeviceData"))
        request = new SubmitDeviceDataRequest(&dev, QByteArray::fromHex("0102"), 255);
    else
        request = new SubmitPresetRequest(&dev, {QByteArray(8, 'a'), QByteArray(8, 'b')},
                                          PresetInfoList::Index(3, true, 0));
    QTest::ignoreMessage(QtWarningMsg, "Request has no communicator");
    request->send();
    // A request counts as started once send was called, even if there is nothing to send through.
    QVERIFY(request->isStarted());
    // Connected after send: the end comes one turn later, never inside send.
    QSignalSpy finished(request.data(), &AbstractRequest::finished);
    QSignalSpy failed(request.data(), &AbstractRequest::failed);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::ApplicationError);
    QTRY_VERIFY(request.isNull());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
}

void TestRequests::ignoresOtherRequestsCommands()
{
    // Both requests use the same device and builder, so their commands differ in nothing but the
    // sequence number. That number has to be enough to route a report to the right request.
    QPointer<SimpleCommandRequest> a = new SimpleCommandRequest(device, identifyBuilder());
    QPointer<SimpleCommandRequest> b = new SimpleCommandRequest(device, identifyBuilder());
    QSignalSpy aFinished(a.data(), &AbstractRequest::finished);
    QSignalSpy bFinished(b.data(), &AbstractRequest::finished);
    QSignalSpy bFailed(b.data(), &AbstractRequest::failed);
    a->send();
    b->send();
    QTRY_COMPARE(comm->queued.size(), 2);
    QVERIFY(comm->queued.at(0).seqNumber() != comm->queued.at(1).seqNumber());
    comm->answer(comm->queued.at(0));
    // This progress belongs to a command already answered. It must not leak to the other request,
    // whose progress stays at 0.0.
    emit comm->cmdProgressed(comm->queued.at(0), 0.5);
    QTRY_COMPARE(aFinished.count(), 1);
    QCOMPARE(bFinished.count(), 0);
    QCOMPARE(b->progress(), 0.0);
    // Shows that b was still listening and not merely deaf to everything.
    emit comm->cmdTimedOut(comm->queued.at(1));
    QTRY_COMPARE(bFailed.count(), 1);
}

void TestRequests::manyRequestsInFlightHearOnlyTheirOwnCommands()
{
    // Declared before the device that uses it, so it is destroyed after it.
    CountingCommunicator counting;
    // Two links, whose sequence numbers start at 0 and at 100.
    FakeDevice twoLinks(&counting, ConnectionInfo(deviceIp), 2);
    // Taken once the device exists, so connections made by the device or the communicator itself
    // belong to the baseline.
    const int idleReceivers = counting.commandSignalReceivers();
    constexpr int count = 48;
    // Keeps what is needed after a request is gone: its commands, which can no longer be asked for
    // then, and the spies with their records.
    struct Watched
    {
        QPointer<HalvesRequest> request;
        QList<DeviceCommand> commands;
        std::unique_ptr<QSignalSpy> finished, failed, progressed;
    };
    std::vector<Watched> watched(count);
    for (Watched &w : watched) {
        w.request = new HalvesRequest(&twoLinks, identifyBuilder());
        w.finished = std::make_unique<QSignalSpy>(w.request.data(), &AbstractRequest::finished);
        w.failed = std::make_unique<QSignalSpy>(w.request.data(), &AbstractRequest::failed);
        w.progressed = std::make_unique<QSignalSpy>(w.request.data(), &AbstractRequest::progressed);
        w.request->send();
        // The pending commands can be read directly after send, before the communicator has
        // received them.
        w.commands = w.request->pendingCommands();
        QCOMPARE(w.commands.size(), 2);
    }
    QTRY_COMPARE(counting.queued.size(), 2 * count);
    // Requests in flight claim their commands; they add no connections.
    QCOMPARE(counting.claimCount(), 2 * count);
    QCOMPARE(counting.commandSignalReceivers(), idleReceivers);

    // Reporting one command as sent must change its own request and leave the neighbour at Queued.
    emit counting.cmdSent(watched.at(0).commands.at(1));
    QCOMPARE(watched.at(0).request->state(), BasicRequest::Sent);
    QCOMPARE(watched.at(1).request->state(), BasicRequest::Queued);

    // Reports about a command that no request queued reach nobody.
    V2DeviceCommandFactory stranger(ConnectionInfo(deviceIp), 1, 1000);
    const DeviceCommand unknown = stranger.identify(0);
    emit counting.cmdProgressed(unknown, 0.4);
    counting.reject(unknown, 5);
    emit counting.cmdTimedOut(unknown);

    // By request: 0 progresses and is answered twice, 1 is answered once and
    // times out, 2 is rejected, 3 hears nothing and is cancelled at the end.
    for (int i = count - 1; i >= 0; --i) {
        const QList<DeviceCommand> &c = watched.at(size_t(i)).commands;
        switch (i % 4) {
        case 0:
            emit counting.cmdProgressed(c.at(0), 0.2);
            counting.answer(c.at(1));
            counting.answer(c.at(0));
            break;
        case 1:
            // One answer does not protect the request: the time-out of its other command still
            // makes it fail.
            counting.answer(c.at(0));
            emit counting.cmdTimedOut(c.at(1));
            break;
        case 2:
            counting.reject(c.at(1), 3);
            break;
        default:
            break;
        }
    }
    // Request 1 is the last one in the descending loop that fails. Waiting for it first means that
    // the checks without QTRY below look at requests whose events have had time to arrive.
    QTRY_COMPARE(watched.at(1).failed->count(), 1);
    for (int i = 0; i < count; ++i) {
        const Watched &w = watched.at(size_t(i));
        const QString where = QStringLiteral("request %1").arg(i);
        if (i % 4 == 0) {
            QTRY_COMPARE(w.finished->count(), 1);
            QCOMPARE(w.progressed->count(), 1);
            // 0.5 + 0.2 / 2 gives 0.6. QCOMPARE compares doubles with a tolerance, so rounding
            // does no harm.
            QCOMPARE(w.progressed->first().first().toDouble(), 0.6);
        } else {
            QVERIFY2(w.progressed->isEmpty(), qPrintable(where));
            QCOMPARE(w.finished->count(), 0);
        }
        if (i % 4 == 1 || i % 4 == 2) {
            QTRY_COMPARE(w.failed->count(), 1);
            const auto reason = w.failed->first().first().value<AbstractRequest::FailureReason>();
            QCOMPARE(reason, i % 4 == 1 ? AbstractRequest::TimedOut : AbstractRequest::Rejected);
        } else if (i % 4 == 3) {
            QVERIFY2(w.failed->isEmpty(), qPrintable(where));
            QVERIFY(!w.request.isNull());
            // Requests that heard nothing must still hold both commands, whatever happened around
            // them.
            QCOMPARE(w.request->pendingCommands(), w.commands);
            QCOMPARE(w.request->progress(), 0.0);
        }
    }
    // The requests that ended gave their claims back.
    QCOMPARE(counting.claimCount(), 2 * (count / 4));
    for (Watched &w : watched) {
        // An ended request may not be deleted yet, so a null check alone would not tell which ones
        // are still running.
        if (!w.request.isNull() && !w.request->isFinished())
            w.request->cancel();
    }
    // Checked without waiting: cancel has to return the claims before it returns itself.
    QCOMPARE(counting.claimCount(), 0);
    for (const Watched &w : watched)
        QTRY_VERIFY(w.request.isNull());
}

void TestRequests::cancelBeforeSendDoesNothing()
{
    QPointer<SimpleCommandRequest> request = new SimpleCommandRequest(device, identifyBuilder());
    QSignalSpy failed(request.data(), &AbstractRequest::failed);
    request->cancel();
    QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletions here, so they are delivered explicitly.
    // Without this line a request that wrongly scheduled its deletion would still pass the check
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!request.isNull());
    QCOMPARE(failed.count(), 0);
    QVERIFY(comm->cancelled.isEmpty());
    // A request that was not sent does not end and so does not delete itself; the test has to.
    delete request.data();
}

void TestRequests::progressIsMappedAndOneWhenFinished()
{
    QPointer<HalvesRequest> request = new HalvesRequest(device, identifyBuilder());
    QSignalSpy progressed(request.data(), &AbstractRequest::progressed);
    QSignalSpy finished(request.data(), &AbstractRequest::finished);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    emit comm->cmdProgressed(comm->queued.first(), 0.2);
    QTRY_COMPARE(progressed.count(), 1);
    QCOMPARE(progressed.first().first().toDouble(), 0.6);
    QCOMPARE(request->progress(), 0.6);
    comm->answer(comm->queued.first());
    double progressInSlot = 0;
    // Connecting after the answer is early enough, since finished is emitted in a later turn.
    connect(request.data(), &AbstractRequest::finished, this, [&]() { progressInSlot = request->progress(); });
    QTRY_COMPARE(finished.count(), 1);
    // The last report left the progress at 0.6; finishing raises it to 1.0.
    QCOMPARE(progressInSlot, 1.0);
}

void TestRequests::timeoutAppliesToLaterCommandsAndFollowsTheProfile()
{
    auto *request = new SimpleCommandRequest(device, [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->identify(0)};
    });
    request->setTimeout(2000);
    request->send();
    // Comes after send, while the command has not reached the communicator yet. The command keeps
    // 2000, because the time-out is fixed when it is built.
    request->setTimeout(20000);
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(comm->queued.first().timeout, 2000);

    // From here until the end of the scope times are divided by 10, so 20000 becomes 2000. The
    // first request was sent earlier and kept its full 2000.
    const LinkTimingGuard timing(LinkTiming::shrunk(10));
    auto *flashReset = new SimpleCommandRequest(device, identifyBuilder());
    flashReset->setTimeout(20000);
    flashReset->send();
    QTRY_COMPARE(comm->queued.size(), 2);
    QCOMPARE(comm->queued.at(1).timeout, 2000);
    request->cancel();
    flashReset->cancel();
}

void TestRequests::ancillaryNotificationGoesToTheDevice()
{
    auto *request = new SimpleCommandRequest(device, identifyBuilder());
    QSignalSpy finished(request, &AbstractRequest::finished);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    auto header = QSharedPointer<BasicHeader>::create();
    // The header carries the command's sequence number cut to 16 bits, as a matching answer would.
    header->setSeqNumber(static_cast<quint16>(comm->queued.first().seqNumber()));
    header->insertPayloadWord(0x00000480u);
    emit comm->receivedResponse(comm->queued.first(), header, QByteArray());
    QTRY_COMPARE(finished.count(), 1);
    // The payload word in the header makes the request pass a notification to the device, in
    // addition to finishing normally.
    QCOMPARE(device->ancillary.size(), 1);

    auto *plain = new SimpleCommandRequest(device, identifyBuilder());
    QSignalSpy plainFinished(plain, &AbstractRequest::finished);
    plain->send();
    QTRY_COMPARE(comm->queued.size(), 2);
    comm->answer(comm->queued.at(1), QByteArray::fromHex("7f000000"));
    QTRY_COMPARE(plainFinished.count(), 1);
    // The count is still 1: the second answer finished its request without a notification.
    QCOMPARE(device->ancillary.size(), 1);
}

void TestRequests::retainLocalIp()
{
    auto *request = new SimpleCommandRequest(device, identifyBuilder());
    request->retainLocalIp();
    // The address is taken over at once, before send, and is later stamped on the command.
    QCOMPARE(request->localAddress(), comm->localIp);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(comm->queued.first().localAddress, comm->localIp);
    request->cancel();

    // A serial connection has no IP address. The call then leaves a debug message and a null
    // address and does not fail.
    FakeDevice serial(comm, ConnectionInfo(QSerialPortInfo(QStringLiteral("/dev/ttyFAKE0"))));
    auto *onPort = new SimpleCommandRequest(&serial, identifyBuilder());
    QTest::ignoreMessage(QtDebugMsg, "No IP to retain.");
    onPort->retainLocalIp();
    QVERIFY(onPort->localAddress().isNull());
    delete onPort;
}

void TestRequests::deviceOperations()
{
    // A device without any link states counts as online. With states present, one cleared bit out
    // of two is enough to make it offline.
    device->states = QBitArray();
    QVERIFY(device->isOnline());
    device->states = QBitArray(2, true);
    QVERIFY(device->isOnline());
    device->states.clearBit(1);
    QVERIFY(!device->isOnline());

    QByteArray entry(68, 0);
    // Byte 0 of an entry holds the device type, which appears as dti=0x1f in the text below.
    entry[0] = char(0x1f);
    device->data.append(entry);
    device->data.setName(QStringLiteral("Amp"));
    device->uid = 0x00001a2b;
    QCOMPARE(device->toString(),
             QStringLiteral("\"Amp\" (uid=0x1a2b, dti=0x1f, fw=%1)").arg(device->firmwareVersion().toString()));
    QCOMPARE(device->ipAddress(), deviceIp);

    // Asking for the identity of no device is allowed and gives fixed defaults: vendor 255, type 0
    // and no models.
    const DeviceIdentity none = deviceIdentityOf(nullptr);
    QCOMPARE(int(none.vendor), 255);
    QCOMPARE(none.deviceTypeId, 0);
    QVERIFY(none.modelIds.isEmpty());
    QVERIFY(deviceModelIds(nullptr).isEmpty());

    // A recall goes out with the recall time-out and is running at once.
    SimpleCommandRequest *recall = device->recallPreset(PresetInfoList::Index(3, false, 0), 1);
    QVERIFY(recall->isStarted());
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(comm->queued.first().timeout, 2000);
    recall->cancel();

    // The flash reset waits 20 s per attempt, shrunk with the timing profile.
    const LinkTimingGuard timing(LinkTiming::shrunk(10));
    SimpleCommandRequest *reset = device->resetFlash(10);
    QTRY_COMPARE(comm->queued.size(), 2);
    QCOMPARE(comm->queued.at(1).timeout, 2000);
    reset->cancel();

    // Unlike recall and flash reset, this request is returned unsent, with the local address
    // already retained. The caller must send it or, as here, delete it.
    SimpleCommandRequest *reboot = device->createRebootRequest(false);
    QVERIFY(!reboot->isStarted());
    QCOMPARE(reboot->localAddress(), comm->localIp);
    delete reboot;
}

// The moc include below is needed because a class with Q_OBJECT is defined in this source file.
HALCYRA_TEST_MAIN(TestRequests)
#include "tst_requests.moc"
