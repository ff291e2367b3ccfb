// Built only with ThreadSanitizer: the sanitizer run of the simulation tests
// is only worth something if it still sees races in pool work while Qt's
// hand-overs are made visible to it. Each case runs one small child of this
// executable with the sanitizer set to stop at the first report: two pool
// tasks, two calls of a map function, or a task and the thread that started
// it writing one plain int at once must be reported; the same with an atomic
// must not, and plain data handed over through the pool, futures, a watcher,
// a queued call, reductions and a QMutex must not either.
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <numeric>
#include <thread>

namespace {

const char childVariable[] = "HALCYRA_TSAN_CHILD";
const int reportExitCode = 66;

// Both tasks have to run at once on two pool threads (one thread running both
// would order them); they meet through relaxed atomics, which order nothing.
// A map may still hand both items to one thread: the wait is bounded, and
// the case then fails for want of a report rather than hanging.
void meet(std::atomic<int> &arrived)
{
    arrived.fetch_add(1, std::memory_order_relaxed);
    QElapsedTimer waited;
    waited.start();
    while (arrived.load(std::memory_order_relaxed) < 2 && waited.elapsed() < 10000)
        std::this_thread::yield();
}

// Many writes, not one: the sanitizer keeps only a few earlier accesses per
// word, so a single pair of writes may slip through now and then.
const int bumps = 1000;

Q_NEVER_INLINE void bumpPlainCounter(int *counter)
{
    volatile int *word = counter; // one read and one write per bump
    for (int i = 0; i < bumps; ++i)
        *word = *word + 1;
}

qint64 twice(const int &v)
{
    return qint64(v) * 2;
}

void addUp(qint64 &total, const qint64 &v)
{
    total += v;
}

bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

} // namespace

class TestTsanHandOvers : public QObject
{
    Q_OBJECT

private slots:
    void poolWorkUnderTheSanitizer_data();
    void poolWorkUnderTheSanitizer();

    // The children; they skip unless started by the case above.
    void childPlainInt();
    void childPlainIntInMap();
    void childPlainIntInBlockingMap();
    void childPlainIntAfterStart();
    void childAtomicInt();
    void childHandOvers();
};

void TestTsanHandOvers::poolWorkUnderTheSanitizer_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<bool>("racy");
    QTest::newRow("two tasks write a plain int") << "childPlainInt" << true;
    QTest::newRow("a map writes a plain int") << "childPlainIntInMap" << true;
    QTest::newRow("a blocking map writes a plain int") << "childPlainIntInBlockingMap" << true;
    QTest::newRow("a task and its starter write a plain int") << "childPlainIntAfterStart" << true;
    QTest::newRow("two tasks write an atomic int") << "childAtomicInt" << false;
    QTest::newRow("data handed over through Qt") << "childHandOvers" << false;
}

void TestTsanHandOvers::poolWorkUnderTheSanitizer()
{
    QFETCH(QString, child);
    QFETCH(bool, racy);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               QStringLiteral("halt_on_error=1 exitcode=%1 ignore_noninstrumented_modules=1 suppressions=%2")
                   .arg(reportExitCode)
                   .arg(QStringLiteral(HALCYRA_TSAN_SUPPRESSIONS)));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("TestTsanHandOvers"), child});
    QVERIFY(process.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());

    if (racy) {
        QVERIFY2(process.exitCode() == reportExitCode, qPrintable(output + errors));
        QVERIFY2(errors.contains(QLatin1String("WARNING: ThreadSanitizer: data race")), qPrintable(errors));
        QVERIFY2(errors.contains(QLatin1String("bumpPlainCounter")), qPrintable(errors));
    } else {
        QVERIFY2(!errors.contains(QLatin1String("ThreadSanitizer")), qPrintable(errors));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(output + errors));
        QVERIFY2(output.contains(QLatin1String("PASS   : TestTsanHandOvers::") + child), qPrintable(output));
    }
}

void TestTsanHandOvers::childPlainInt()
{
    if (!inChild())
        QSKIP("runs as a child of poolWorkUnderTheSanitizer");
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    int counter = 0;
    std::atomic<int> arrived{0};
    for (int i = 0; i < 2; ++i) {
        pool.start([&] {
            meet(arrived);
            bumpPlainCounter(&counter);
        });
    }
    QVERIFY(pool.waitForDone(60000));
    QVERIFY(counter > 0);
}

void TestTsanHandOvers::childPlainIntInMap()
{
    if (!inChild())
        QSKIP("runs as a child of poolWorkUnderTheSanitizer");
    QVERIFY(QThreadPool::globalInstance()->maxThreadCount() >= 2);
    int counter = 0;
    std::atomic<int> arrived{0};
    QVector<int> items(2);
    QFuture<void> mapped = QtConcurrent::map(items, [&](int &) {
        meet(arrived);
        bumpPlainCounter(&counter);
    });
    mapped.waitForFinished();
    QVERIFY(counter > 0);
}

void TestTsanHandOvers::childPlainIntInBlockingMap()
{
    if (!inChild())
        QSKIP("runs as a child of poolWorkUnderTheSanitizer");
    QVERIFY(QThreadPool::globalInstance()->maxThreadCount() >= 2);
    int counter = 0;
    std::atomic<int> arrived{0};
    QVector<int> items(2);
    QtConcurrent::blockingMap(items, [&](int &) {
        meet(arrived);
        bumpPlainCounter(&counter);
    });
    QVERIFY(counter > 0);
}

void TestTsanHandOvers::childPlainIntAfterStart()
{
    if (!inChild())
        QSKIP("runs as a child of poolWorkUnderTheSanitizer");
    QThreadPool pool;
    int counter = 0;
    std::atomic<int> arrived{0};
    pool.start([&] {
        meet(arrived);
        bumpPlainCounter(&counter);
    });
    meet(arrived);
    bumpPlainCounter(&counter);
    QVERIFY(pool.waitForDone(60000));
    QVERIFY(counter > 0);
}

void TestTsanHandOvers::childAtomicInt()
{
    if (!inChild())
        QSKIP("runs as a child of poolWorkUnderTheSanitizer");
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    std::atomic<int> counter{0};
    std::atomic<int> arrived{0};
    for (int i = 0; i < 2; ++i) {
        pool.start([&] {
            meet(arrived);
            for (int n = 0; n < bumps; ++n)
                counter.fetch_add(1, std::memory_order_relaxed);
        });
    }
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(counter.load(), 2 * bumps);
}

void TestTsanHandOvers::childHandOvers()
{
    if (!inChild())
        QSKIP("runs as a child of poolWorkUnderTheSanitizer");

    // Written here, read and written by a task, read here after its result.
    QVector<int> input{1, 2, 3, 4};
    int sideEffect = 0;
    QFuture<int> sum = QtConcurrent::run([&input, &sideEffect] {
        sideEffect = input.size();
        int total = 0;
        for (int v : input)
            total += v;
        return total;
    });
    QCOMPARE(sum.result(), 10);
    QCOMPARE(sideEffect, 4);

    // A void task waited for with waitForFinished.
    int written = 0;
    QFuture<void> done = QtConcurrent::run([&written] { written = 7; });
    done.waitForFinished();
    QCOMPARE(written, 7);

    // A watcher's finished signal, with nothing read through the future.
    int watched = 0;
    QFutureWatcher<void> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcher<void>::finished);
    watcher.setFuture(QtConcurrent::run([&watched] { watched = 3; }));
    QVERIFY(finished.wait(60000));
    QCOMPARE(watched, 3);

    // A call queued from a task to an object of the test's thread.
    {
        struct Receiver : QObject
        {
        } receiver;
        int posted = 0;
        bool seen = false;
        QFuture<void> poster = QtConcurrent::run([&receiver, &posted, &seen] {
            posted = 5;
            QMetaObject::invokeMethod(&receiver, [&posted, &seen] { seen = posted == 5; }, Qt::QueuedConnection);
        });
        QTRY_VERIFY_WITH_TIMEOUT(seen, 60000);
        poster.waitForFinished();
    }

    // Tasks that meet on a QMutex, locked through QMutexLocker as the program does.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    QMutex mutex;
    int guarded = 0;
    for (int task = 0; task < 4; ++task) {
        pool.start([&mutex, &guarded] {
            for (int i = 0; i < 200; ++i) {
                QMutexLocker locker(&mutex);
                ++guarded;
            }
        });
    }
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(guarded, 800);

    // A start the pool refuses leaves the task with the caller.
    {
        QThreadPool single;
        single.setMaxThreadCount(1);
        std::atomic<bool> go{false};
        single.start([&go] {
            while (!go.load())
                std::this_thread::yield();
        });
        int ranHere = 0;
        QRunnable *refused = QRunnable::create([&ranHere] { ++ranHere; });
        QVERIFY(!single.tryStart(refused));
        refused->run();
        delete refused;
        QCOMPARE(ranHere, 1);
        go.store(true);
        QVERIFY(single.waitForDone(60000));
    }

    // A mapped reduction: the reduce step runs on pool threads under the
    // kernel's mutex.
    QVector<int> values(500);
    std::iota(values.begin(), values.end(), 1);
    const QFuture<qint64> reduced = QtConcurrent::mappedReduced(values, twice, addUp);
    QCOMPARE(reduced.result(), qint64(500 * 501));
    QCOMPARE(QtConcurrent::blockingMappedReduced(values, twice, addUp), qint64(500 * 501));

    // A task running while the caller holds a copy of its input.
    QVector<double> shared(1000, 1.0);
    QFuture<double> first = QtConcurrent::run([shared] {
        double total = 0;
        for (double v : shared)
            total += v;
        return total;
    });
    shared[0] = 2.0;
    QCOMPARE(first.result(), 1000.0);
}

HALCYRA_TEST_MAIN(TestTsanHandOvers)
#include "tst_tsanhandovers.moc"
