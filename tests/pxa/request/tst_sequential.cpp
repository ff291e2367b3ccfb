/*
 * Exercises sequential requests and two slot schedulers with hand-driven steps and prepared slot
 * lists in place of a device. A test calls report, succeed or end on a step, the step's signal
 * reaches the sequence directly, and signal spies record what the sequence emits before the call
 * returns. Ended steps and sequences are removed through the event loop, so tests that look at one
 * afterwards hold it in a QPointer and spin the loop. The scheduler tests supply the occupied
 * slots through a callback and check which slot comes out next.
 */
#include <QtTest>

#include "pxa/core/bytereader.h"
#include "pxa/request/requesterrors.h"
#include "pxa/request/presetuploadschedulerbank0.h"
#include "pxa/request/presetuploadschedulerxover.h"
#include "pxa/request/simplesequentialrequest.h"
#include "support/testmain.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

// A sub-request the test drives by hand; deletes itself when it ends, as
// every request does.
class StepRequest : public AbstractRequest
{
    Q_OBJECT
public:
    bool started = true;
    bool ended = false;
    double p = 0.0;
    int cancels = 0;
    bool pending = true;
    DeviceErrorCode code;

    bool isStarted() const override { return started; }
    bool isFinished() const override { return ended; }
    // A failed step also reports 1.0, because succeed() and end() both set the flag.
    double progress() const override { return ended ? 1.0 : p; }
    DeviceErrorCode errorCode() const override { return code; }
    void cancel() override
    {
        ++cancels;
        // Without the check for an ended step, a late cancel would emit a second terminal signal.
        // The abort is emitted inside this call, so the caller must cope with re-entry.
        if (pending && !ended)
            end(Aborted);
    }

    void report(double value)
    {
        // Stored before the signal so that a slot calling progress() reads the new value.
        p = value;
        emit progressed(value);
    }
    void succeed()
    {
        // State changes first, so slots see a finished step. deleteLater() leaves the object alive
        // during the emission and until control returns to the event loop.
        ended = true;
        deleteLater();
        emit finished();
    }
    void end(FailureReason reason)
    {
        ended = true;
        deleteLater();
        emit failed(reason);
    }
};

// Two steps: the second is made only when the first has finished; making it
// may throw, like a scheduler that finds no free slot.
class TwoStepRequest : public SequentialRequest
{
    Q_OBJECT
public:
    explicit TwoStepRequest(StepRequest *first, bool secondThrows)
        : m_secondThrows(secondThrows)
    {
        addRequest(first, 0.5);
    }
    // Null until the first step has finished, and null again once the second has deleted itself.
    QPointer<StepRequest> second;

protected:
    void onSubRequestFinished(AbstractRequest *request) override
    {
        // On the first call second is still null, so control falls through and creates it. On the
        // next call the finished step is still alive, its deletion being deferred, and the
        // pointers match.
        if (second && request == second.data()) {
            finish();
            return;
        }
        // Thrown before anything is created, so second stays null on this path.
        if (m_secondThrows)
            throw SchedulePresetIdxFailed(QStringLiteral("PresetUploadSchedulerBank0"));
        second = new StepRequest;
        addRequest(second, 0.5);
    }

private:
    bool m_secondThrows;
};

// Builds one record: flag in byte 0, bank in byte 1, index in byte 2. Index(4, true, 1) therefore
// starts with the bytes 1, 1, 4.
QByteArray extendedRecord(quint8 index, bool up, quint8 bank)
{
    QByteArray r(PresetInfoList::ExtendedRecordSize, 0);
    r[0] = up ? 1 : 0;
    r[1] = char(bank);
    r[2] = char(index);
    r[9] = 'P';
    return r;
}

// Goes through the record parser instead of filling the list directly. The count passed on must
// equal the number of records appended: five slots make five records.
PresetInfoList listOf(const QVector<Index> &slotList)
{
    QByteArray bytes;
    for (const Index &s : slotList)
        bytes += extendedRecord(s.index, s.up, s.bank);
    ByteReader reader(bytes);
    PresetInfoList list;
    list.appendExtendedRecords(reader, slotList.size(), -1);
    return list;
}

} // namespace

// No members are shared between tests, so each one builds its own requests or schedulers.
class TestSequential : public QObject
{
    Q_OBJECT
private slots:
    void weightedProgress();
    void firstFailureEndsItOnce();
    void simpleSequentialCountsFinishedRequests();
    void emptySimpleSequential();
    void errorCodeOfTheStartedStep();
    void throwingStepEndsWithApplicationError();
    void bank0HandsOutFreeSlots();
    void bank0RefusesWhenFull();
    void xoverMovesToTheNextBank();
};

// Two steps weigh 0.5 each. The finished one gives 0.5 and the other, at 0.4, adds 0.5 * 0.4 =
// 0.2, which makes 0.7.
void TestSequential::weightedProgress()
{
    auto *a = new StepRequest;
    auto *b = new StepRequest;
    QPointer<SimpleSequentialRequest> seq = new SimpleSequentialRequest({a, b});
    QSignalSpy progressed(seq.data(), &AbstractRequest::progressed);
    a->succeed();
    QCOMPARE(progressed.last().first().toDouble(), 0.5);
    // Spins the event loop until the first step is really deleted. Its entry stays in the list
    // with a null pointer, and its half must still count below.
    QTRY_VERIFY(progressed.count() >= 1 && seq->subRequests().first().request.isNull());
    b->report(0.4);
    QCOMPARE(progressed.last().first().toDouble(), 0.7);
    QCOMPARE(seq->progress(), 0.7);
    QVERIFY(seq->isStarted());
    QVERIFY(!seq->isFinished());
    b->succeed();
}

void TestSequential::firstFailureEndsItOnce()
{
    auto *a = new StepRequest;
    QPointer<StepRequest> b = new StepRequest;
    QPointer<SimpleSequentialRequest> seq = new SimpleSequentialRequest({a, b.data()});
    QSignalSpy failed(seq.data(), &AbstractRequest::failed);
    QSignalSpy finished(seq.data(), &AbstractRequest::finished);
    QSignalSpy bFailed(b.data(), &AbstractRequest::failed);
    // This one call runs the whole chain: the sequence fails with TimedOut and cancels b, which
    // emits its own Aborted failure. That nested failure must not be reported as a second one.
    a->end(AbstractRequest::TimedOut);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::TimedOut);
    QCOMPARE(b->cancels, 1);
    QCOMPARE(bFailed.count(), 1); // the cancelled step's own abort
    // The spies keep their records after the sequence is gone, so the counts can be checked again
    // for late signals.
    QTRY_VERIFY(seq.isNull());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
}

void TestSequential::simpleSequentialCountsFinishedRequests()
{
    QVector<StepRequest *> steps{new StepRequest, new StepRequest, new StepRequest};
    auto *seq = new SimpleSequentialRequest({steps[0], steps[1], steps[2]});
    QSignalSpy progressed(seq, &AbstractRequest::progressed);
    QSignalSpy finished(seq, &AbstractRequest::finished);
    // The event loop does not run in this loop, so the raw step pointers stay valid although each
    // step has requested its deletion.
    for (StepRequest *s : steps)
        s->succeed();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(progressed.count(), 3);
    // Thirds have no exact binary form, hence the tolerance.
    QVERIFY(qAbs(progressed.at(0).first().toDouble() - 1.0 / 3) < 1e-9);
    QVERIFY(qAbs(progressed.at(1).first().toDouble() - 2.0 / 3) < 1e-9);
    QVERIFY(qAbs(progressed.at(2).first().toDouble() - 1.0) < 1e-9);
}

// With no steps the sequence counts as finished but not started, has progress 0.0 and emits no
// finished signal, even after cancel() and a round of events.
void TestSequential::emptySimpleSequential()
{
    auto *seq = new SimpleSequentialRequest({});
    QSignalSpy finished(seq, &AbstractRequest::finished);
    QCOMPARE(seq->progress(), 0.0);
    QVERIFY(seq->isFinished());
    QVERIFY(!seq->isStarted());
    seq->cancel();
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    // No step can ever end this sequence, so the test deletes it itself.
    delete seq;
}

void TestSequential::errorCodeOfTheStartedStep()
{
    auto *a = new StepRequest;
    a->started = false;
    auto *b = new StepRequest;
    // Only the started step carries a code, so reading 3 proves that the unstarted step before it
    // was passed over.
    b->code = DeviceErrorCode(3);
    auto *seq = new SimpleSequentialRequest({a, b});
    int seen = -1;
    // Reads the code while the failure is being reported. Capturing locals by reference works
    // because the signal arrives inside b->end().
    connect(seq, &AbstractRequest::failed, this, [&]() { seen = seq->errorCode().code; });
    b->end(AbstractRequest::Rejected);
    QCOMPARE(seen, 3);
}

void TestSequential::throwingStepEndsWithApplicationError()
{
    auto *first = new StepRequest;
    QPointer<TwoStepRequest> seq = new TwoStepRequest(first, true);
    QSignalSpy failed(seq.data(), &AbstractRequest::failed);
    // Must be registered before the step ends. The test also fails if this exact warning never
    // appears.
    QTest::ignoreMessage(QtWarningMsg,
                         "Error in a step of a sequential request: PresetUploadSchedulerBank0 failed to find free PresetIndex");
    // The exception from onSubRequestFinished() must not escape through this call; it has to come
    // out as a failed signal.
    first->succeed();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<AbstractRequest::FailureReason>(), AbstractRequest::ApplicationError);
    QTRY_VERIFY(seq.isNull());

    auto *ok = new StepRequest;
    auto *two = new TwoStepRequest(ok, false);
    QSignalSpy finished(two, &AbstractRequest::finished);
    QSignalSpy progressed(two, &AbstractRequest::progressed);
    ok->succeed();
    // The second step already exists when succeed() returns, and at progress 0.0 it adds nothing
    // to the first half.
    QVERIFY(two->second);
    QCOMPARE(progressed.last().first().toDouble(), 0.5);
    two->second->succeed();
    QCOMPARE(finished.count(), 1);
}

// Only slots 0, 1 and 3 block the first two calls, since slot 2 is listed with the other flag and
// slot 4 in another bank. The results are therefore 2, then 4.
void TestSequential::bank0HandsOutFreeSlots()
{
    PresetInfoList list = listOf({Index(0, true, 0), Index(1, true, 0), Index(3, true, 0), Index(2, false, 0),
                                  Index(4, true, 1)});
    // Captures by reference, so assigning a new list later changes what the scheduler sees.
    PresetUploadSchedulerBank0 scheduler([&list]() { return list; });
    QCOMPARE(scheduler.schedule(1), Index(2, true, 0));
    QCOMPARE(scheduler.schedule(1), Index(4, true, 0));
    QCOMPARE(scheduler.schedule(0), Index(0, false, 0));

    // Ended and re-read: the slot is released, and the list now holds it.
    scheduler.confirm(Index(2, true, 0));
    scheduler.confirm(Index(77, true, 0)); // never scheduled: ignored
    QCOMPARE(scheduler.confirmed().size(), 1);
    list = listOf({Index(0, true, 0), Index(1, true, 0), Index(2, true, 0), Index(3, true, 0)});
    scheduler.commit();
    QVERIFY(!scheduler.scheduled().contains(Index(2, true, 0)));
    // Slot 4 was never confirmed, so commit() keeps it reserved. With 0 to 3 in the list, the next
    // free slot is 5.
    QVERIFY(scheduler.scheduled().contains(Index(4, true, 0)));
    QVERIFY(scheduler.confirmed().isEmpty());
    QCOMPARE(scheduler.schedule(1), Index(5, true, 0));
}

void TestSequential::bank0RefusesWhenFull()
{
    QVector<Index> all;
    // Fills 0 to 253, leaving 254 as the last slot handed out; the next call throws instead of
    // returning 255.
    for (int i = 0; i < 254; ++i)
        all.append(Index(static_cast<quint8>(i), true, 0));
    const PresetInfoList list = listOf(all);
    PresetUploadSchedulerBank0 scheduler([&list]() { return list; });
    QCOMPARE(scheduler.schedule(1), Index(254, true, 0));
    try {
        scheduler.schedule(1);
        QFAIL("no slot should be free");
    } catch (const SchedulePresetIdxFailed &e) {
        QCOMPARE(e.message(), QStringLiteral("PresetUploadSchedulerBank0 failed to find free PresetIndex"));
    }
    // The failed call adds no reservation; only 254 remains.
    QCOMPARE(scheduler.scheduled().size(), 1);
}

void TestSequential::xoverMovesToTheNextBank()
{
    QVector<Index> bank0;
    // All 256 indices of bank 0 are taken, and index 1 of bank 1 as well. The first call gives
    // index 0 of bank 1; the second skips 0 as reserved and 1 as occupied, giving 2.
    for (int i = 0; i < 256; ++i)
        bank0.append(Index(static_cast<quint8>(i), false, 0));
    bank0.append(Index(1, false, 1));
    PresetUploadSchedulerXover scheduler([&bank0]() { return bank0; });
    QCOMPARE(scheduler.schedule(1), Index(0, false, 1));
    QCOMPARE(scheduler.schedule(0), Index(2, false, 1));
}

// The moc output is included below because the Q_OBJECT classes are defined in this source file.
HALCYRA_TEST_MAIN(TestSequential)
#include "tst_sequential.moc"
