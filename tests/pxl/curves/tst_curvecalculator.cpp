// The curve calculators' state machine, driven by a probe calculator whose
// computation ends at once or only when the test says so: requests pulled
// down a chain, one computation for two requests, invalidation one turn per
// level, a change during a computation, irrelevant changes and failures.
#include "pxl/curves/curvecalculator.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QtTest>

#include <functional>

using Pxl::CurveCalculator;
using Pxl::CurveCalculatorBase;
using Pxl::FullCurveId;

namespace {

// A calculator whose compute ends at once (synchronous) or when finish() is
// called (asynchronous); it records every computation in a shared log.
class ProbeCalculator : public CurveCalculatorBase
{
public:
    // The log pointer is borrowed, not owned. The tests declare their QStringList before the
    // probes, so the list outlives them. Without a preset the probe sees changes only through
    // markRelevant().
    ProbeCalculator(const QString &name, bool async, QStringList *log, Pxa::DPreset *preset = nullptr)
        : CurveCalculatorBase(FullCurveId::Iir, 1, 0, preset), m_name(name), m_async(async), m_log(log)
    {
    }

    QList<Pxl::CurveResultKind> resultKinds() const override { return {Pxl::CurveResultKind::Curve}; }
    Pxl::CurvePoints curve() const override { return m_points; }

    void dependOn(const std::shared_ptr<CurveCalculator> &other) { addDependency(other); }
    void watch(const Pxa::TIAddr &address) { watchedAddresses.append(address); }
    void finish() { notifyCompleted(); }
    // Reports a change directly, without an address, so the watched addresses and the relevance
    // function are left out of it.
    void markRelevant() { relevantChange(); }

    // While this is empty, each change the base class asks about counts as relevant.
    std::function<bool(const Pxa::TIAddr &)> relevance;
    // Works once: compute() resets it before throwing, so the computation after the failed one
    // succeeds.
    bool failNext = false;
    // Counts started computations, including one that throws and one that finish() has not ended
    // yet.
    int computations = 0;

protected:
    // Counting and logging come before the possible throw, so a failed attempt still shows up in
    // the log. The throw comes before the points are set, so a failure leaves no new result
    // behind.
    void compute() override
    {
        ++computations;
        m_log->append(m_name);
        if (failNext) {
            failNext = false;
            throw Pxa::ChildNotFoundError(QStringLiteral("output"), QStringLiteral("crossover-fir"));
        }
        m_points.frequencies = {100.0};
        // The real part is the number of the computation, which lets a test tell whose result it
        // reads: 2.0 means the second one.
        m_points.response = {std::complex<double>(computations, 0.0)};
        // An asynchronous probe returns here with its computation still open; the test ends it
        // through finish().
        if (!m_async)
            notifyCompleted();
    }
    bool isRelevantChange(const Pxa::TIAddr &address) const override
    {
        return relevance ? relevance(address) : true;
    }
    void clearResult() override { m_points = Pxl::CurvePoints(); }

private:
    QString m_name;
    bool m_async;
    QStringList *m_log;
    Pxl::CurvePoints m_points;
};

using ProbePtr = std::shared_ptr<ProbeCalculator>;

ProbePtr makeProbe(const QString &name, bool async, QStringList *log, Pxa::DPreset *preset = nullptr)
{
    return Pxl::makeCurveCalculator<ProbeCalculator>(name, async, log, preset);
}

// Lets every queued call of the current turn run.
void ccDrainEvents()
{
    // Posted events go first, then whatever else is pending, including timers already due. Neither
    // call waits for timers that are due later.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestCurveCalculator : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy can record FullCurveId arguments only once the type is known to the meta-type
    // system, so this has to run before the first test.
    void initTestCase() { Pxl::registerMetaTypes(); }
    void computesInALaterTurn();
    void twoRequestsInOneTurnComputeOnce_data();
    void twoRequestsInOneTurnComputeOnce();
    void requestWhileCompleteOnlyLogs();
    void chainPullsDependencies_data();
    void chainPullsDependencies();
    void invalidationTravelsOneTurnPerLevel();
    void changeWhileComputingComputesAgain();
    void watchedAddressesDecideOnChanges_data();
    void watchedAddressesDecideOnChanges();
    void failedComputationCompletesEmpty_data();
    void failedComputationCompletesEmpty();
    void unexpectedCompletionIsLogged();
};

void TestCurveCalculator::computesInALaterTurn()
{
    QStringList log;
    ProbePtr a = makeProbe("A", false, &log);
    QSignalSpy invalidated(a.get(), &CurveCalculator::resultInvalidated);
    QSignalSpy completed(a.get(), &CurveCalculator::resultCompleted);
    // Created Invalid; the announcement follows in a later turn.
    QCOMPARE(a->status(), CurveCalculator::Invalid);
    QCOMPARE(invalidated.count(), 0);
    // The spy was attached after construction, so this wait can succeed only if the announcement
    // is really sent in a later turn of the event loop.
    QVERIFY(invalidated.wait(1000));
    QCOMPARE(invalidated.at(0).at(0).value<FullCurveId>(), FullCurveId(2, 1, 0));

    // The request only schedules work: right after the call nothing has been computed and the
    // status is still Invalid. The computation needs the event loop to run.
    a->requestRecompute();
    QCOMPARE(a->computations, 0);
    QCOMPARE(a->status(), CurveCalculator::Invalid);
    QVERIFY(completed.wait(1000));
    QCOMPARE(a->computations, 1);
    QCOMPARE(a->status(), CurveCalculator::Complete);
    QCOMPARE(completed.at(0).at(0).value<FullCurveId>(), FullCurveId(2, 1, 0));
}

void TestCurveCalculator::twoRequestsInOneTurnComputeOnce_data()
{
    QTest::addColumn<bool>("async");
    QTest::newRow("synchronous") << false;
    QTest::newRow("asynchronous") << true;
}

// Checks that requests made before the computation starts are merged into one, whether compute()
// ends inside the call or later.
void TestCurveCalculator::twoRequestsInOneTurnComputeOnce()
{
    QFETCH(bool, async);
    QStringList log;
    ProbePtr a = makeProbe("A", async, &log);
    QSignalSpy completed(a.get(), &CurveCalculator::resultCompleted);
    a->requestRecompute();
    a->requestRecompute();
    QTRY_COMPARE(a->computations, 1);
    // Only the asynchronous probe can be caught in the middle of a computation; the synchronous
    // one has already gone from start to completion within a single call.
    if (async) {
        QCOMPARE(a->status(), CurveCalculator::Busy);
        QCOMPARE(a->stateName(), QStringLiteral("ActuallyComputing"));
        a->finish();
    }
    QTRY_COMPARE(completed.count(), 1);
    // Gives a second computation or announcement the chance to turn up before the counts are
    // checked again.
    ccDrainEvents();
    QCOMPARE(a->computations, 1);
    QCOMPARE(completed.count(), 1);
}

void TestCurveCalculator::requestWhileCompleteOnlyLogs()
{
    QStringList log;
    ProbePtr a = makeProbe("A", false, &log);
    QSignalSpy completed(a.get(), &CurveCalculator::resultCompleted);
    a->requestRecompute();
    QVERIFY(completed.wait(1000));
    {
        LogCapture capture;
        a->requestRecompute();
        // The whole list is compared, so a second message logged during the request would fail the
        // test too.
        QCOMPARE(capture.lines(), QStringList{QStringLiteral("debug: Curve is already in state Complete")});
    }
    QTest::qWait(20); // the recompute timer would have fired by now, were it started
    QCOMPARE(a->computations, 1);
    QCOMPARE(completed.count(), 1);
}

void TestCurveCalculator::chainPullsDependencies_data()
{
    QTest::addColumn<bool>("asyncA");
    QTest::newRow("A synchronous") << false;
    QTest::newRow("A asynchronous") << true;
}

// C depends on B and B on A. Only C is asked, so A can run only if the request is passed down
// through B.
void TestCurveCalculator::chainPullsDependencies()
{
    QFETCH(bool, asyncA);
    QStringList log;
    ProbePtr a = makeProbe("A", asyncA, &log);
    ProbePtr b = makeProbe("B", false, &log);
    ProbePtr c = makeProbe("C", false, &log);
    b->dependOn(a);
    c->dependOn(b);
    ccDrainEvents();
    QSignalSpy completedC(c.get(), &CurveCalculator::resultCompleted);

    c->requestRecompute();
    if (!asyncA) {
        // A is complete before B's timer, so B and C compute in the same pass.
        QVERIFY(completedC.wait(1000));
        // The shared log proves two things at once: each probe computed exactly once, and none ran
        // before the one it depends on.
        QCOMPARE(log, (QStringList{"A", "B", "C"}));
    } else {
        QTRY_COMPARE(c->stateName(), QStringLiteral("WaitingForDependencies"));
        QCOMPARE(b->stateName(), QStringLiteral("WaitingForDependencies"));
        QCOMPARE(a->stateName(), QStringLiteral("ActuallyComputing"));
        // While A is open, neither B nor C may have started: both would be working from a result
        // that does not exist yet.
        QCOMPARE(log, QStringList{"A"});
        a->finish();
        QVERIFY(completedC.wait(1000));
        QCOMPARE(log, (QStringList{"A", "B", "C"}));
    }
    // An extra turn, so that a second completion of C would be counted below.
    ccDrainEvents();
    QCOMPARE(completedC.count(), 1);
    for (const ProbePtr &p : {a, b, c})
        QCOMPARE(p->status(), CurveCalculator::Complete);
}

// Follows a change from A to B and checks that the status switches before the matching signal is
// sent, at both levels.
void TestCurveCalculator::invalidationTravelsOneTurnPerLevel()
{
    QStringList log;
    ProbePtr a = makeProbe("A", false, &log);
    ProbePtr b = makeProbe("B", false, &log);
    b->dependOn(a);
    QSignalSpy completedB(b.get(), &CurveCalculator::resultCompleted);
    b->requestRecompute();
    QVERIFY(completedB.wait(1000));
    // Clears signals left over from creation and the first computation, so that the spies created
    // next count only what markRelevant() causes.
    ccDrainEvents();

    QSignalSpy invalidatedA(a.get(), &CurveCalculator::resultInvalidated);
    QSignalSpy invalidatedB(b.get(), &CurveCalculator::resultInvalidated);
    a->markRelevant();
    QCOMPARE(a->status(), CurveCalculator::Invalid);
    QCOMPARE(invalidatedA.count(), 0);
    // B has not heard of the change yet: it learns of it from A's signal, not from A's status.
    QCOMPARE(b->status(), CurveCalculator::Complete);
    QVERIFY(invalidatedA.wait(1000));
    // B heard of it in A's announcement and became Invalid; its own follows a turn later.
    QCOMPARE(b->status(), CurveCalculator::Invalid);
    QCOMPARE(invalidatedB.count(), 0);
    QVERIFY(invalidatedB.wait(1000));
    // Pulled, never pushed: nothing computed again.
    QCOMPARE(log, (QStringList{"A", "B"}));
}

void TestCurveCalculator::changeWhileComputingComputesAgain()
{
    QStringList log;
    ProbePtr a = makeProbe("A", true, &log);
    QSignalSpy completed(a.get(), &CurveCalculator::resultCompleted);
    a->requestRecompute();
    QTRY_COMPARE(a->computations, 1);
    // The first computation is still open here, so its result will be outdated by the time it
    // arrives.
    a->markRelevant();
    QCOMPARE(a->stateName(), QStringLiteral("ScheduledForRecomputation"));
    a->markRelevant(); // a second change while scheduled adds nothing
    a->finish();       // the first result is stored, not announced
    QCOMPARE(a->status(), CurveCalculator::Busy);
    // The second computation starts without a new request, because the one that was interrupted
    // has still not been answered.
    QTRY_COMPARE(a->computations, 2);
    a->finish();
    QVERIFY(completed.wait(1000));
    ccDrainEvents();
    QCOMPARE(completed.count(), 1);
    // The value 2.0 shows that the result kept is that of the second computation, and the single
    // completion above belongs to it.
    QCOMPARE(a->curve().response.value(0), std::complex<double>(2.0, 0.0));
}

void TestCurveCalculator::watchedAddressesDecideOnChanges_data()
{
    QTest::addColumn<QString>("changed");
    QTest::addColumn<bool>("invalidates");
    // Watched: device/output[1] (relevant unless below "speaker-channel-meta").
    QTest::newRow("below the watched address") << "/device/output[1]/gain" << true;
    QTest::newRow("the watched address itself") << "/device/output[1]" << true;
    QTest::newRow("another index") << "/device/output[2]/gain" << false;
    QTest::newRow("above the watched address") << "/device" << false;
    // This address lies below the watched one, so the address match alone would let it through;
    // the relevance function has to reject it.
    QTest::newRow("judged irrelevant") << "/device/output[1]/speaker-channel-meta/name" << false;
}

void TestCurveCalculator::watchedAddressesDecideOnChanges()
{
    QFETCH(QString, changed);
    QFETCH(bool, invalidates);
    DeveloperPresets presets;
    std::unique_ptr<Pxa::DPreset> preset = presets.make(4000);
    QStringList log;
    ProbePtr a = makeProbe("A", false, &log, preset.get());
    a->watch(Pxa::TIAddr{"device", "output", 1});
    a->relevance = [](const Pxa::TIAddr &address) { return !address.containsTag("speaker-channel-meta"); };
    QSignalSpy completed(a.get(), &CurveCalculator::resultCompleted);
    a->requestRecompute();
    QVERIFY(completed.wait(1000));

    // The signal is emitted by hand and no value in the tree changes, so only the address decides.
    // The status is checked without waiting, which requires the calculator to react within the
    // emission.
    emit preset->valueChanged(Pxa::TIAddr::fromString(changed));
    QCOMPARE(a->status(), invalidates ? CurveCalculator::Invalid : CurveCalculator::Complete);
}

void TestCurveCalculator::failedComputationCompletesEmpty_data()
{
    QTest::addColumn<bool>("dependent");
    QTest::newRow("alone") << false;
    QTest::newRow("with a dependent") << true;
}

void TestCurveCalculator::failedComputationCompletesEmpty()
{
    QFETCH(bool, dependent);
    QStringList log;
    ProbePtr a = makeProbe("A", false, &log);
    ProbePtr b = makeProbe("B", false, &log);
    b->dependOn(a);
    // A fails in both rows. In the second row only B is requested, so the failure happens while A
    // is being pulled as a dependency.
    a->failNext = true;
    QSignalSpy completedA(a.get(), &CurveCalculator::resultCompleted);
    QSignalSpy completedB(b.get(), &CurveCalculator::resultCompleted);
    const QString text = QStringLiteral("ChildNotFoundError: output has not enough children named crossover-fir");
    // Qt Test fails the function if this warning never appears, so the line also checks that the
    // failure is logged with the calculator's id.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("FullCurveId(Iir, Output, 0) failed: ") + text));
    (dependent ? b : a)->requestRecompute();
    QVERIFY((dependent ? completedB : completedA).wait(1000));
    // A failure has no status of its own: the calculator still ends as Complete, and only
    // errorText() tells it from a good result.
    QCOMPARE(a->status(), CurveCalculator::Complete);
    QCOMPARE(a->errorText(), text);
    QVERIFY(a->curve().response.isEmpty());
    // The next computation clears the error.
    a->markRelevant();
    QTRY_COMPARE(a->status(), CurveCalculator::Invalid);
    a->requestRecompute();
    QTRY_COMPARE(a->status(), CurveCalculator::Complete);
    QVERIFY(a->errorText().isEmpty());
    // One point is back, because failNext was reset by the first attempt.
    QCOMPARE(a->curve().response.size(), 1);
}

// Reports a completion while no computation is running, once in Invalid and once in Complete. Each
// must be logged and leave the status as it was.
void TestCurveCalculator::unexpectedCompletionIsLogged()
{
    QStringList log;
    ProbePtr a = makeProbe("A", false, &log);
    QTest::ignoreMessage(QtCriticalMsg, "CCInvalid: Unexpected notifyCompleted");
    a->finish();
    QCOMPARE(a->status(), CurveCalculator::Invalid);
    QSignalSpy completed(a.get(), &CurveCalculator::resultCompleted);
    a->requestRecompute();
    QVERIFY(completed.wait(1000));
    QTest::ignoreMessage(QtCriticalMsg, "CCComplete: Unexpected notifyCompleted");
    a->finish();
    QCOMPARE(a->status(), CurveCalculator::Complete);
}

HALCYRA_TEST_MAIN(TestCurveCalculator)
#include "tst_curvecalculator.moc"
