/*
 * Checks a level meter's fall, peak hold, geometry and shared redraw tick. The meters read their
 * time from a clock that the tests move by hand, and most tests then fire the shared ticker
 * themselves, so timing results are exact and need no waiting. The usual order is to set a level,
 * advance the clock, tick, and read the meter, since a new time shows up only at a tick. The clock
 * is never set back between tests; only time differences count.
 */
#include <QHBoxLayout>
#include <QWidget>
#include <QtTest/QtTest>

#include "common/meters/levelmeter.h"
#include "common/meters/redrawticker.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

// The meters' clock, moved by hand.
struct TestClock
{
    // Returns a reference to the one static counter, so advance() can change it in place and the
    // meters see the new time at their next read.
    static qint64 &now()
    {
        static qint64 t = 1000000;
        return t;
    }
    static void advance(qint64 ms) { now() += ms; }
};

// Each test creates its own meters, which leave the shared ticker when they are hidden, disabled
// or destroyed. That matters to the test that counts subscribers.
class TestLevelMeter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void holdModesAfterARiseToFullScale_data();
    void holdModesAfterARiseToFullScale();
    void latchingHoldStaysUntilReset();
    void barFollowsTheRange_data();
    void barFollowsTheRange();
    void invertedRangeGrowsFromTheTop();
    void visibleEnabledMetersShareOneTick();
    void sharedTickRedrawsAtTheInterval();
    void screenshots();

private:
    // Fires the ticker for the meters' own interval, the same object that visible meters subscribe
    // to. A meter that is not shown is not reached by it.
    static void tick() { PxaGui::RedrawTicker::forInterval(LevelMeter::redrawIntervalMs)->tick(); }
};

void TestLevelMeter::initTestCase()
{
    // The clock is static and serves all meters, so it is set once before the first test and taken
    // out after the last one.
    LevelMeter::setClock([] { return TestClock::now(); });
}

void TestLevelMeter::cleanupTestCase()
{
    LevelMeter::setClock(nullptr);
}

// The displayed level follows 1 - t / 5000, so 2001 ms gives 1 - 0.4002 = 0.5998. At exactly 2000
// ms the timed marker still stands at 1.0; one millisecond later it drops to the bar and the alarm
// goes out. A latched marker stays at 1.0 even when the bar has reached 0. Without hold the bar
// does not fall and there is no marker.
void TestLevelMeter::holdModesAfterARiseToFullScale_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<double>("displayed");
    QTest::addColumn<double>("peak");
    QTest::addColumn<bool>("alarm");
    // The bar falls by the whole range in 5000 ms; the marker follows it at the
    // first tick more than 2000 ms after it was set.
    QTest::newRow("timed, 1000 ms") << int(LevelMeter::TimedHold) << 1000 << 0.8 << 1.0 << true;
    QTest::newRow("timed, 2000 ms") << int(LevelMeter::TimedHold) << 2000 << 0.6 << 1.0 << true;
    QTest::newRow("timed, 2001 ms") << int(LevelMeter::TimedHold) << 2001 << 0.5998 << 0.5998 << false;
    QTest::newRow("timed, 5000 ms") << int(LevelMeter::TimedHold) << 5000 << 0.0 << 0.0 << false;
    QTest::newRow("latching, 2001 ms") << int(LevelMeter::LatchingHold) << 2001 << 0.5998 << 1.0 << true;
    QTest::newRow("latching, 9000 ms") << int(LevelMeter::LatchingHold) << 9000 << 0.0 << 1.0 << true;
    QTest::newRow("no hold, 3000 ms") << int(LevelMeter::NoHold) << 3000 << 1.0 << 0.0 << false;
}

void TestLevelMeter::holdModesAfterARiseToFullScale()
{
    QFETCH(int, mode);
    QFETCH(int, afterMs);
    QFETCH(double, displayed);
    QFETCH(double, peak);
    QFETCH(bool, alarm);
    LevelMeter meter;
    meter.setPeakHold(LevelMeter::PeakHoldMode(mode));
    meter.show();
    meter.setLevel(1.0);
    // Ticks every 500 ms and one at the end.
    for (int t = 500; t < afterMs; t += 500) {
        TestClock::advance(500);
        tick();
    }
    // Advances by what the loop left over, so the total is exactly afterMs. For 2001 the loop
    // makes four steps, 2000 ms, and 1 ms remains; for 2000 it makes three, 1500 ms, and 500 ms
    // remain.
    TestClock::advance(afterMs - (afterMs - 1) / 500 * 500);
    tick();
    // The fall is summed up over several ticks, so the levels are compared with a tolerance
    // instead of exactly.
    QVERIFY(qAbs(meter.displayedLevel() - displayed) < 1e-9);
    QVERIFY2(qAbs(meter.heldPeak() - peak) < 1e-9, qPrintable(QString::number(meter.heldPeak())));
    QCOMPARE(meter.isAlarmShown(), alarm);
    QVERIFY(qAbs(meter.currentLevel() - displayed) < 1e-9);
    meter.resize(16, 120);
    // Turns the row's name into part of a file name: "timed, 1000 ms" becomes timed-1000-ms.
    SAVE_SCREENSHOT(&meter, QStringLiteral("levelmeter-hold-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','))));
}

void TestLevelMeter::latchingHoldStaysUntilReset()
{
    LevelMeter meter;
    meter.setPeakHold(LevelMeter::LatchingHold);
    meter.show();
    // 1.2 lies above full scale and so sets off the latch. After 6000 ms the bar has long fallen
    // to the bottom, and only the latch can still hold the alarm.
    meter.setLevel(1.2);
    TestClock::advance(6000);
    tick();
    QVERIFY(meter.isAlarmShown());
    SAVE_SCREENSHOT(&meter, QStringLiteral("levelmeter-latched-alarm"));
    meter.reset();
    TestClock::advance(3000);
    tick();
    QVERIFY(!meter.isAlarmShown());
    QCOMPARE(meter.displayedLevel(), 0.0);
    // A peak below full scale is not latched.
    meter.setLevel(0.5);
    // From 0.5 the bar needs 2500 ms to reach 0, and the hold time of 2000 ms is over as well, so
    // the marker must have come down even in latching mode.
    TestClock::advance(2500);
    tick();
    QVERIFY(meter.heldPeak() < 0.5);
}

// With the range -40 to 0 on 100 pixels the height is (value + 40) / 40 * 100, so -20 gives 50.
// Values outside the range stop at its ends.
void TestLevelMeter::barFollowsTheRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("barHeight");
    QTest::newRow("empty end") << -40.0 << 0;
    QTest::newRow("below the range") << -60.0 << 0;
    QTest::newRow("middle") << -20.0 << 50;
    QTest::newRow("full scale") << 0.0 << 100;
    QTest::newRow("above the range is clipped") << 12.0 << 100;
}

void TestLevelMeter::barFollowsTheRange()
{
    QFETCH(double, value);
    QFETCH(int, barHeight);
    LevelMeter meter;
    // Without hold the bar stands still at the value set, so the height can be read without a tick
    // and without showing the meter.
    meter.setPeakHold(LevelMeter::NoHold);
    meter.setRange(-40, 0);
    meter.resize(10, 100);
    meter.setLevel(value);
    QCOMPARE(meter.barRect().height(), barHeight);
    // An empty rectangle has no meaningful bottom edge, so the position is checked only for a bar
    // that has a height.
    if (barHeight > 0)
        QCOMPARE(meter.barRect().bottom(), meter.contentsRect().bottom());
}

// Inverting swaps the ends: 0 is empty, -20 is full, and the bar hangs from the top edge. At -5 it
// covers 5 / 20 of 100 pixels, which is 25.
void TestLevelMeter::invertedRangeGrowsFromTheTop()
{
    LevelMeter meter;
    meter.setPeakHold(LevelMeter::NoHold);
    meter.setRange(-20, 0);
    meter.setInverted(true);
    meter.resize(10, 100);
    QCOMPARE(meter.emptyLevel(), 0.0);
    QCOMPARE(meter.fullLevel(), -20.0);
    meter.setLevel(0.0);
    QVERIFY(meter.barRect().isEmpty());
    meter.setLevel(-20.0);
    QCOMPARE(meter.barRect(), meter.contentsRect());
    meter.setLevel(-5.0);
    QCOMPARE(meter.barRect().top(), meter.contentsRect().top());
    QCOMPARE(meter.barRect().height(), 25);
    // Setting the same inversion again changes nothing.
    meter.setInverted(true);
    QCOMPARE(meter.emptyLevel(), 0.0);
    QCOMPARE(meter.barRect().height(), 25);
}

// A meter holds a subscription only while it is both visible and enabled, and the ticker runs only
// while it has a subscriber. The counts are read straight after each call, so the change has to
// happen within show(), hide() and setEnabled() themselves.
void TestLevelMeter::visibleEnabledMetersShareOneTick()
{
    PxaGui::RedrawTicker *ticker = PxaGui::RedrawTicker::forInterval(LevelMeter::redrawIntervalMs);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    QList<LevelMeter *> meters;
    for (int i = 0; i < 3; ++i) {
        meters.append(new LevelMeter(&window));
        layout->addWidget(meters.last());
    }
    QVERIFY(!ticker->isRunning());
    window.show();
    QCOMPARE(ticker->subscriberCount(), 3);
    QVERIFY(ticker->isRunning());
    QCOMPARE(ticker->interval(), 20);
    SAVE_SCREENSHOT(&window, QStringLiteral("levelmeter-three-ticking"));

    meters.at(0)->hide();
    meters.at(1)->setEnabled(false);
    QCOMPARE(ticker->subscriberCount(), 1);
    QVERIFY(!meters.at(0)->isTicking());
    QVERIFY(!meters.at(1)->isTicking());
    QVERIFY(meters.at(2)->isTicking());

    meters.at(1)->setEnabled(true);
    QCOMPARE(ticker->subscriberCount(), 2);
    window.hide();
    QCOMPARE(ticker->subscriberCount(), 0);
    QVERIFY(!ticker->isRunning());
    window.show();
    // The first meter was hidden by itself and stays hidden when the window returns, so two meters
    // tick again. Deleting one of them must end its subscription, which leaves 1.
    delete meters.takeLast();
    QCOMPARE(ticker->subscriberCount(), 1);
}

void TestLevelMeter::sharedTickRedrawsAtTheInterval()
{
    // With the real timer: a visible meter's bar falls without further values.
    LevelMeter meter;
    meter.show();
    meter.setLevel(1.0);
    // The clock is moved just once, to a time at which the bar stands at 0.5. Nothing calls tick()
    // here, so only the ticker's own timer can bring the level below 0.6.
    TestClock::advance(2500);
    QTRY_VERIFY_WITH_TIMEOUT(meter.displayedLevel() < 0.6, 5000);
    SAVE_SCREENSHOT(&meter, QStringLiteral("levelmeter-falling"));
}

// Puts the drawing variants side by side: six levels in a colour scheme, then an inverted, a
// disabled and a horizontal meter. The inverted one at -8 is filled to 8 / 20 of its length.
void TestLevelMeter::screenshots()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background: rgb(29,29,29); }"));
    auto *layout = new QHBoxLayout(&window);
    const double levels[] = {0.0, 0.25, 0.5, 0.67, 0.9, 1.0};
    for (double level : levels) {
        auto *meter = new LevelMeter(&window);
        meter->setColorScheme(QColor(54, 109, 37), QColor(88, 176, 52), QColor(255, 30, 30), 0.67);
        meter->setWidth(14);
        meter->setLevel(level);
        layout->addWidget(meter);
    }
    auto *inverted = new LevelMeter(&window);
    inverted->setRange(-20, 0);
    inverted->setInverted(true);
    inverted->setLevel(-8);
    inverted->setInlineText(QStringLiteral("GR"));
    inverted->setWidth(18);
    layout->addWidget(inverted);
    auto *disabled = new LevelMeter(&window);
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto *horizontal = new LevelMeter(&window);
    horizontal->setOrientation(Qt::Horizontal);
    horizontal->setLevel(0.6);
    horizontal->setInlineText(QStringLiteral("Out 1"));
    layout->addWidget(horizontal);
    window.resize(360, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("levelmeter-levels"));
}

HALCYRA_WIDGET_TEST_MAIN(TestLevelMeter)
#include "tst_levelmeter.moc"
