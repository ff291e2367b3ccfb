#include "pxa/core/exception.h"
#include "pxa/future/combinedfuture.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/finishedresults.h"
#include "pxa/future/futurefunctor.h"
#include "pxa/future/futureobserver.h"
#include "pxa/future/unhandledexception.h"

#include "support/testmain.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <memory>
#include <optional>
#include <stdexcept>

using Pxa::DeferredFuture;

namespace {

// How a chain's test case drives its input, F and output.
enum class ChainCase {
    ResultThroughF,
    CancelOutputBeforeInput,
    CancelOutputAfterInputSameTurn,
    InputAlreadyFinished,
    InputCanceled,
    InputFailed,
    InputFromWorkerThread,
    InnerAlreadyFinished,
    InnerCanceled,
    InnerFailed,
    CancelOutputWhileInnerRuns,
    FThrowsQException,
    FThrowsStdException,
    ContextDestroyedFirst,
};

enum class Outcome { Result, Canceled, PxaError, Unhandled };

// Watches a future the way a consumer does and waits for its end.
template<typename T>
struct FutureEnd
{
    explicit FutureEnd(const QFuture<T> &future) : finished(&watcher, &QFutureWatcherBase::finished)
    {
        watcher.setFuture(future);
    }
    bool wait() { return finished.count() > 0 || finished.wait(5000); }

    QFutureWatcher<T> watcher;
    QSignalSpy finished;
};

} // namespace

Q_DECLARE_METATYPE(ChainCase)
Q_DECLARE_METATYPE(Outcome)

class TestFutureChains : public QObject
{
    Q_OBJECT

private slots:
    void chainCases_data();
    void chainCases();
    void chainOverSignal();
    void observedCallbacksRunInContextThreadInLaterTurn();
    void signalObservationEnds_data();
    void signalObservationEnds();
    void deferredFollows_data();
    void deferredFollows();
    void combined_data();
    void combined();
    void deferredCompletesWithAnEmptyPointer();
    void finishedResultsOfCompleteWorkOnly_data();
    void finishedResultsOfCompleteWorkOnly();
};

void TestFutureChains::chainCases_data()
{
    QTest::addColumn<ChainCase>("chainCase");
    QTest::addColumn<bool>("fCalled");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("text");

    QTest::newRow("result through F") << ChainCase::ResultThroughF << true << Outcome::Result << QString();
    QTest::newRow("output canceled before input") << ChainCase::CancelOutputBeforeInput << false
                                                   << Outcome::Canceled << QString();
    QTest::newRow("output canceled after input, same turn")
        << ChainCase::CancelOutputAfterInputSameTurn << false << Outcome::Canceled << QString();
    QTest::newRow("input already finished") << ChainCase::InputAlreadyFinished << true << Outcome::Result << QString();
    QTest::newRow("input canceled") << ChainCase::InputCanceled << false << Outcome::Canceled << QString();
    QTest::newRow("input failed") << ChainCase::InputFailed << false << Outcome::PxaError
                                  << QStringLiteral("ConfigurationError: Couldn't parse \"input\": broken");
    QTest::newRow("input from worker thread") << ChainCase::InputFromWorkerThread << true << Outcome::Result
                                              << QString();
    QTest::newRow("inner already finished") << ChainCase::InnerAlreadyFinished << true << Outcome::Result << QString();
    QTest::newRow("inner canceled") << ChainCase::InnerCanceled << true << Outcome::Canceled << QString();
    QTest::newRow("inner failed") << ChainCase::InnerFailed << true << Outcome::PxaError
                                  << QStringLiteral("ConfigurationError: Couldn't parse \"inner\": broken");
    QTest::newRow("output canceled while inner runs")
        << ChainCase::CancelOutputWhileInnerRuns << true << Outcome::Canceled << QString();
    QTest::newRow("F throws a QException") << ChainCase::FThrowsQException << true << Outcome::PxaError
                                           << QStringLiteral("ConfigurationError: Couldn't parse \"F\": broken");
    QTest::newRow("F throws a std::exception") << ChainCase::FThrowsStdException << true << Outcome::Unhandled
                                               << QStringLiteral("plain failure");
    QTest::newRow("context destroyed first") << ChainCase::ContextDestroyedFirst << false << Outcome::Canceled
                                             << QString();
}

void TestFutureChains::chainCases()
{
    QFETCH(ChainCase, chainCase);
    QFETCH(bool, fCalled);
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);

    auto context = std::make_unique<QObject>();
    DeferredFuture<int> input;
    DeferredFuture<int> inner;
    QFuture<int> inputFuture = input.future();
    if (chainCase == ChainCase::InputAlreadyFinished)
        input.complete(20);
    if (chainCase == ChainCase::InputFromWorkerThread)
        inputFuture = QtConcurrent::run([]() { return 20; });

    int calls = 0;
    bool calledInGuiThread = false;
    bool innerFinishedBeforeNextTurn = false;
    QFuture<int> output;
    auto f = [&, chainCase](int value) -> QFuture<int> {
        ++calls;
        calledInGuiThread = QThread::currentThread() == qApp->thread();
        switch (chainCase) {
        case ChainCase::FThrowsQException:
            throw Pxa::ConfigurationError(QStringLiteral("F"), QStringLiteral("broken"));
        case ChainCase::FThrowsStdException:
            throw std::runtime_error("plain failure");
        case ChainCase::InnerAlreadyFinished: {
            // Looks at the output in the first turn after F returns.
            QMetaObject::invokeMethod(
                qApp, [&]() { innerFinishedBeforeNextTurn = output.isFinished(); }, Qt::QueuedConnection);
            DeferredFuture<int> done;
            done.complete(value + 1);
            return done.future();
        }
        default:
            break;
        }
        return inner.future();
    };

    output = Pxa::chainFuture(context.get(), inputFuture, f);
    // Nothing runs during the creating call, not even for a finished input.
    QCOMPARE(calls, 0);
    QVERIFY(!output.isFinished());
    FutureEnd<int> end(output);

    switch (chainCase) {
    case ChainCase::CancelOutputBeforeInput:
        output.cancel();
        QTRY_VERIFY(output.isFinished());
        input.complete(20);
        break;
    case ChainCase::CancelOutputAfterInputSameTurn:
        input.complete(20);
        output.cancel();
        break;
    case ChainCase::InputCanceled:
        input.cancel();
        break;
    case ChainCase::InputFailed:
        input.fail(Pxa::ConfigurationError(QStringLiteral("input"), QStringLiteral("broken")));
        break;
    case ChainCase::ContextDestroyedFirst:
        context.reset();
        input.complete(20);
        break;
    default:
        input.complete(20);
        break;
    }

    if (fCalled && chainCase != ChainCase::FThrowsQException && chainCase != ChainCase::FThrowsStdException
        && chainCase != ChainCase::InnerAlreadyFinished) {
        QTRY_COMPARE(calls, 1);
        switch (chainCase) {
        case ChainCase::InnerCanceled:
            inner.cancel();
            break;
        case ChainCase::InnerFailed:
            inner.fail(Pxa::ConfigurationError(QStringLiteral("inner"), QStringLiteral("broken")));
            break;
        case ChainCase::CancelOutputWhileInnerRuns:
            output.cancel();
            // The cancellation reaches the inner future.
            QTRY_VERIFY(inner.future().isCanceled());
            break;
        default:
            inner.complete(21);
            break;
        }
    }

    QVERIFY(end.wait());
    QCOMPARE(calls, fCalled ? 1 : 0);
    if (fCalled)
        QVERIFY(calledInGuiThread);
    QVERIFY(!innerFinishedBeforeNextTurn);
    QVERIFY(output.isFinished());
    switch (outcome) {
    case Outcome::Result:
        QVERIFY(!output.isCanceled());
        QCOMPARE(output.result(), 21);
        break;
    case Outcome::Canceled:
        QVERIFY(output.isCanceled());
        QCOMPARE(output.resultCount(), 0);
        break;
    case Outcome::PxaError:
        try {
            output.waitForFinished();
            QFAIL("no exception");
        } catch (const Pxa::Exception &e) {
            QCOMPARE(e.message(), text);
        }
        break;
    case Outcome::Unhandled:
        try {
            output.waitForFinished();
            QFAIL("no exception");
        } catch (const QUnhandledException &e) {
            auto *carried = dynamic_cast<const Pxa::UnhandledException *>(&e);
            QVERIFY(carried);
            QCOMPARE(QString::fromUtf8(carried->what()), text);
            QVERIFY_EXCEPTION_THROWN(carried->rethrowOriginal(), std::runtime_error);
        }
        break;
    }
    // Cancelling after the end changes nothing that the consumer reads.
    if (outcome == Outcome::Result) {
        output.cancel();
        QCOMPARE(output.result(), 21);
    }
}

void TestFutureChains::chainOverSignal()
{
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(1);
    int calls = 0;
    QFuture<QString> output = Pxa::chainFuture(&context, Pxa::observeSignal(&timer, &QTimer::timeout), [&]() {
        ++calls;
        return QtConcurrent::run([]() { return QStringLiteral("built"); });
    });
    FutureEnd<QString> end(output);
    timer.start();
    QVERIFY(end.wait());
    QCOMPARE(calls, 1);
    QCOMPARE(output.result(), QStringLiteral("built"));
}

void TestFutureChains::observedCallbacksRunInContextThreadInLaterTurn()
{
    // The context lives in the GUI thread; the observation is set up from a
    // worker thread for a future that a worker completes.
    QObject context;
    QFuture<int> worked = QtConcurrent::run([]() { return 5; });
    worked.waitForFinished();
    QThread *callbackThread = nullptr;
    int seen = 0;
    QFuture<void> setUp = QtConcurrent::run([&]() {
        Pxa::observeFuture<int>(&context, worked, [&](const QFuture<int> &done) {
            callbackThread = QThread::currentThread();
            seen = done.result();
        });
    });
    setUp.waitForFinished();
    QCOMPARE(seen, 0);
    QTRY_COMPARE(seen, 5);
    QCOMPARE(callbackThread, context.thread());

    // Already finished in the same thread: still not during the call.
    bool called = false;
    Pxa::observeFuture<int>(&context, worked, [&](const QFuture<int> &) { called = true; });
    QVERIFY(!called);
    QTRY_VERIFY(called);
}

void TestFutureChains::signalObservationEnds_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("canceled");
    QTest::newRow("next emission") << 0 << false;
    QTest::newRow("two emissions in one turn") << 1 << false;
    QTest::newRow("sender destroyed") << 2 << true;
    QTest::newRow("no sender") << 3 << true;
}

void TestFutureChains::signalObservationEnds()
{
    QFETCH(int, how);
    QFETCH(bool, canceled);
    auto timer = std::make_unique<QTimer>();
    QFuture<void> observed;
    if (how == 3) {
        QTest::ignoreMessage(QtWarningMsg, "Could not connect to the signal to observe");
        observed = Pxa::observeSignal(static_cast<QTimer *>(nullptr), &QTimer::timeout);
    } else {
        observed = Pxa::observeSignal(timer.get(), &QTimer::timeout);
        // A queued connection: the emission itself does not finish it.
        if (how != 2) {
            QMetaObject::invokeMethod(timer.get(), "timeout", Qt::DirectConnection);
            if (how == 1)
                QMetaObject::invokeMethod(timer.get(), "timeout", Qt::DirectConnection);
            QVERIFY(!observed.isFinished());
        } else {
            timer.reset();
        }
    }
    QTRY_VERIFY(observed.isFinished());
    QCOMPARE(observed.isCanceled(), canceled);
}

void TestFutureChains::deferredFollows_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("canceled");
    QTest::addColumn<int>("result");
    QTest::newRow("result") << 0 << false << 7;
    QTest::newRow("canceled") << 1 << true << 0;
    QTest::newRow("exception") << 2 << true << 0;
    QTest::newRow("finished without result") << 3 << true << 0;
}

void TestFutureChains::deferredFollows()
{
    QFETCH(int, how);
    QFETCH(bool, canceled);
    QFETCH(int, result);
    QObject context;
    DeferredFuture<int> followed;
    DeferredFuture<int> follower;
    follower.follow(&context, followed.future());
    FutureEnd<int> end(follower.future());
    QFutureInterface<int> bare;
    switch (how) {
    case 0:
        followed.complete(7);
        break;
    case 1:
        followed.cancel();
        break;
    case 2:
        followed.fail(Pxa::ConfigurationError(QStringLiteral("x"), QStringLiteral("y")));
        break;
    case 3:
        bare.reportStarted();
        follower = DeferredFuture<int>();
        follower.follow(&context, bare.future());
        bare.reportFinished();
        break;
    }
    FutureEnd<int> end2(follower.future());
    QVERIFY(end2.wait());
    QCOMPARE(follower.future().isCanceled(), canceled);
    if (how == 2)
        QVERIFY_EXCEPTION_THROWN(follower.future().waitForFinished(), Pxa::Exception);
    if (!canceled)
        QCOMPARE(follower.future().result(), result);
    // Once ended, a deferred future ignores further endings.
    follower.complete(99);
    follower.cancel();
    QCOMPARE(follower.future().isCanceled(), canceled);
    QCOMPARE(follower.future().resultCount(), canceled ? 0 : 1);
}

void TestFutureChains::combined_data()
{
    QTest::addColumn<bool>("settleAll");
    QTest::addColumn<QList<int>>("endings"); // per future: 0 result, 1 cancel, 2 exception
    QTest::addColumn<int>("settledAtEnd");
    QTest::addColumn<bool>("canceled");
    QTest::newRow("all finish") << false << QList<int>{0, 0, 0} << 3 << false;
    QTest::newRow("one cancel, fail fast") << false << QList<int>{0, 1, 0} << 2 << true;
    QTest::newRow("one exception, fail fast") << false << QList<int>{2, 0, 0} << 1 << true;
    QTest::newRow("one cancel, settle all") << true << QList<int>{0, 1, 0} << 3 << true;
    QTest::newRow("all finish, settle all") << true << QList<int>{0, 0} << 2 << false;
}

void TestFutureChains::combined()
{
    QFETCH(bool, settleAll);
    QFETCH(QList<int>, endings);
    QFETCH(int, settledAtEnd);
    QFETCH(bool, canceled);

    QObject context;
    Pxa::CombinedFuture combined(settleAll);
    QVector<DeferredFuture<int>> parts(endings.size());
    for (const auto &part : parts)
        combined.add(&context, part.future());
    QCOMPARE(combined.count(), endings.size());
    QCOMPARE(combined.future().progressMaximum(), endings.size());
    FutureEnd<void> end(combined.future());

    // Settle one by one; the combination ends exactly when it should.
    for (int i = 0; i < endings.size(); ++i) {
        switch (endings[i]) {
        case 0:
            parts[i].complete(i);
            break;
        case 1:
            parts[i].cancel();
            break;
        default:
            parts[i].fail(Pxa::ConfigurationError(QStringLiteral("part"), QStringLiteral("broken")));
            break;
        }
        QTRY_COMPARE(combined.settled(), i + 1);
        if (i + 1 == settledAtEnd)
            break;
        QVERIFY(!combined.future().isFinished());
    }
    QVERIFY(end.wait());
    QCOMPARE(combined.future().isCanceled(), canceled);
    QCOMPARE(combined.anyCanceled(), canceled);
    QCOMPARE(combined.future().progressValue(), settledAtEnd);
}

void TestFutureChains::deferredCompletesWithAnEmptyPointer()
{
    // An empty pointer is a result like any other.
    Pxa::DeferredFuture<std::shared_ptr<int>> deferred;
    deferred.complete(nullptr);
    QVERIFY(deferred.future().isFinished());
    QVERIFY(!deferred.future().isCanceled());
    QCOMPARE(deferred.future().resultCount(), 1);
    QCOMPARE(deferred.future().result(), std::shared_ptr<int>());
}

// The results of work that reported every result, in index order whatever
// order the batches came in, also once cancelled after it finished (as a
// consumer does on its next change); nothing for work stopped part way
// (results after the cancel are dropped), not finished, or of another count.
void TestFutureChains::finishedResultsOfCompleteWorkOnly_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("complete");
    // "a-b": the results a..b (value = index ten times) in one batch.
    QTest::newRow("batches out of order") << QStringList{"4-6", "0-2", "3-3", "finish"} << 7 << true;
    QTest::newRow("cancelled after it finished")
        << QStringList{"0-2", "5-6", "3-4", "finish", "cancel"} << 7 << true;
    QTest::newRow("stopped part way") << QStringList{"0-2", "cancel", "3-6", "finish"} << 7 << false;
    QTest::newRow("not finished") << QStringList{"0-6"} << 7 << false;
    QTest::newRow("another count") << QStringList{"0-6", "finish"} << 8 << false;
}

void TestFutureChains::finishedResultsOfCompleteWorkOnly()
{
    QFETCH(QStringList, steps);
    QFETCH(int, count);
    QFETCH(bool, complete);
    QFutureInterface<int> work;
    work.reportStarted();
    QFuture<int> future = work.future();
    for (const QString &step : steps) {
        if (step == QLatin1String("finish")) {
            work.reportFinished();
        } else if (step == QLatin1String("cancel")) {
            future.cancel();
        } else {
            const int first = step.section(QLatin1Char('-'), 0, 0).toInt();
            const int last = step.section(QLatin1Char('-'), 1, 1).toInt();
            QVector<int> batch;
            for (int i = first; i <= last; ++i)
                batch.append(10 * i);
            work.reportResults(batch, first, batch.size());
        }
    }
    const std::optional<QVector<int>> results = Pxa::finishedResults(future, count);
    QCOMPARE(results.has_value(), complete);
    if (complete) {
        QVector<int> expected;
        for (int i = 0; i < count; ++i)
            expected.append(10 * i);
        QCOMPARE(*results, expected);
    }
}

HALCYRA_TEST_MAIN(TestFutureChains)
#include "tst_futurechains.moc"
