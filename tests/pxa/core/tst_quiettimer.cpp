#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "pxa/core/quiettimer.h"
#include "support/testmain.h"

// A burst of changes costs one timeout once the changes pause; a stream of
// changes closer together than the quiet time still gets timeouts while it
// lasts, each at the latest the longest wait after the first change waiting.
class TestQuietTimer : public QObject
{
    Q_OBJECT
private slots:
    void burstGivesOneTimeout();
    void streamThatNeverPausesStillFires_data();
    void streamThatNeverPausesStillFires();
};

void TestQuietTimer::burstGivesOneTimeout()
{
    Pxa::QuietTimer timer(20, 200);
    QSignalSpy fired(&timer, &Pxa::QuietTimer::timeout);
    for (int i = 0; i < 10; ++i)
        timer.restart();
    QVERIFY(timer.isActive());
    QVERIFY(fired.wait(10000));
    QVERIFY(!timer.isActive());
    // Nothing more follows without a change.
    QVERIFY(!fired.wait(100));
    QCOMPARE(fired.count(), 1);
    timer.restart();
    timer.stop();
    QVERIFY(!fired.wait(100));
    QCOMPARE(fired.count(), 1);
}

// A change every `intervalMs`, always within the quiet time of the one
// before: without a longest wait the timer would wait for the stream's end.
void TestQuietTimer::streamThatNeverPausesStillFires_data()
{
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<int>("longestWaitMs");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("a drag's moves, one per frame, against a long quiet time") << 40 << 80 << 16;
    QTest::newRow("changes every 2 ms against 10 ms") << 10 << 30 << 2;
}

void TestQuietTimer::streamThatNeverPausesStillFires()
{
    QFETCH(int, quietMs);
    QFETCH(int, longestWaitMs);
    QFETCH(int, intervalMs);
    Pxa::QuietTimer timer(quietMs, longestWaitMs);
    QElapsedTimer sinceLastChange;
    int changes = 0;
    // Timeouts that came less than the quiet time after the last change:
    // the stream had not paused, so only the longest wait can have fired them.
    int duringTheStream = 0;
    connect(&timer, &Pxa::QuietTimer::timeout, this, [&]() {
        if (changes > 0 && sinceLastChange.elapsed() < quietMs)
            ++duringTheStream;
    });
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    stream.setInterval(intervalMs);
    connect(&stream, &QTimer::timeout, this, [&]() {
        sinceLastChange.start();
        timer.restart();
        ++changes;
    });
    stream.start();
    // Bounded by the changes of a stream of 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(duringTheStream >= 3 || changes > 20000 / intervalMs, 60000);
    stream.stop();
    QVERIFY2(duringTheStream >= 3, qPrintable(QStringLiteral("%1 changes, %2 timeouts during them")
                                                  .arg(changes)
                                                  .arg(duringTheStream)));
}

HALCYRA_TEST_MAIN(TestQuietTimer)
#include "tst_quiettimer.moc"
