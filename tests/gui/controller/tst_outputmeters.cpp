/*
 * Feeds hand-built monitoring messages to the output meter widgets and reads back what their bars
 * and lamps show. monitoring() packs linear levels and limiter records into bytes, a widget picks
 * the values of its own output address, and the tests find bars and lamps by object name.
 * initTestCase() has to run first: it sets up the application style and stops the meter clock,
 * which would otherwise let bars fall between an update and its check. Layout is tested with
 * MeterRow, whose meters take their position from an attached scale widget.
 */
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>
#include <cmath>
#include <qwt_scale_widget.h>

#include "common/indicators/ledindicator.h"
#include "common/meters/levelmeter.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "controller/meters/logicalchanneloutputmeterscalewidget.h"
#include "controller/meters/logicalchanneloutputmeterwidget.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/tree/tiaddr.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace OutputMetersTest {

using TarnixCon::LogicalChannelOutputMeterScaleWidget;
using TarnixCon::LogicalChannelOutputMeterWidget;

namespace {

// The index counts from zero and matches the position in the message: address 2 shows limiters[2],
// and with four outputs reported, 3 is the last index that has data.
Pxa::TIAddr outputAddr(int i)
{
    return Pxa::TIAddr{"device", "output", i};
}

// Four outputs at the given linear level, with the limiter records given.
Pxa::MonitoringData monitoring(float level, const QVector<MonitoringPayload::Limiter> &limiters,
                               bool limiterArea = true)
{
    MonitoringPayload p;
    // The inputs sit at 0.1, or -20 dB, a level no test gives to its outputs, so a meter that
    // picked an input by mistake would fail the level checks.
    p.inputs = QVector<float>(12, 0.1f);
    p.outputs = QVector<float>(4, level);
    p.limiterArea = limiterArea;
    p.limiters = limiters;
    const Pxa::MonitoringData data(p.bytes());
    return data;
}

// A scale widget with two meter widgets beside it, as the meter grid lays them out.
struct MeterRow
{
    // The window is a plain member and the parent of the three widgets below, so it deletes them
    // with itself. The raw pointers are for access and must not be deleted.
    QWidget window;
    LogicalChannelOutputMeterScaleWidget *scale;
    LogicalChannelOutputMeterWidget *first;
    LogicalChannelOutputMeterWidget *second;

    MeterRow()
    {
        auto *layout = new QHBoxLayout(&window);
        scale = new LogicalChannelOutputMeterScaleWidget(&window);
        first = new LogicalChannelOutputMeterWidget(&window);
        second = new LogicalChannelOutputMeterWidget(&window);
        layout->addWidget(scale);
        layout->addWidget(first);
        layout->addWidget(second);
        // Both meters share one scale widget. Without this call they would have no scale positions
        // to line up with, which metersFollowTheirScales() checks.
        first->attachScale(scale);
        second->attachScale(scale);
        window.resize(140, 320);
    }
};

// Aborts the whole run when no descendant has both this name and this type, so callers can use the
// result without a null check.
template<typename T>
T *metersChild(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("missing child %s", name);
    return c;
}

// A lit lamp has the colour meterLevelLimit() and a dark one meterBackground(), so the tests tell
// the lamp state from the colour alone.
QColor lampColour(QWidget *meterWidget, const char *name)
{
    return metersChild<LedIndicator>(meterWidget, name)->color();
}

} // namespace

class TestOutputMeters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void limiterRecordsDriveMetersAndLamps_data();
    void limiterRecordsDriveMetersAndLamps();
    void outputsWithoutDataRest_data();
    void outputsWithoutDataRest();
    void clearedAddressDisablesAndRests();
    void mutingSwitchesAllColours();
    void metersFollowTheirScales();
};

void TestOutputMeters::initTestCase()
{
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    // Frozen meter clocks: bars show what was set, without falling back.
    LevelMeter::setClock([]() { return qint64(0); });
}

// The reduction column is 20 * log10(peak * rms): 0.5 * 1.0 gives -6.0206 dB, and 0.5 * 0.25 =
// 0.125 gives -18.0618 dB. The peak lamp lights for factors below 0.99, so 0.99 itself stays dark
// while 0.989 lights it, although both already show a small reduction. rmsValue is independent of
// the two factors and goes to its meter unscaled.
void TestOutputMeters::limiterRecordsDriveMetersAndLamps_data()
{
    QTest::addColumn<float>("peak");
    QTest::addColumn<float>("rms");
    QTest::addColumn<int>("rmsValue");
    QTest::addColumn<double>("reduction");
    QTest::addColumn<bool>("peakLit");
    QTest::addColumn<bool>("rmsLit");

    QTest::newRow("peak limiter halves") << 0.5f << 1.0f << 17 << -6.0206 << true << false;
    QTest::newRow("peak at the lamp threshold") << 0.99f << 1.0f << 0 << -0.0873 << false << false;
    QTest::newRow("just below the threshold") << 0.989f << 1.0f << 0 << -0.0961 << true << false;
    QTest::newRow("RMS limiter works") << 1.0f << 0.5f << 255 << -6.0206 << false << true;
    QTest::newRow("both limiters") << 0.5f << 0.25f << 128 << -18.0618 << true << true;
}

void TestOutputMeters::limiterRecordsDriveMetersAndLamps()
{
    QFETCH(float, peak);
    QFETCH(float, rms);
    QFETCH(int, rmsValue);
    QFETCH(double, reduction);
    QFETCH(bool, peakLit);
    QFETCH(bool, rmsLit);

    MeterRow row;
    // The address must be set before the update, because a widget without an output ignores
    // monitoring data.
    row.first->setOutputAddress(outputAddr(2));
    row.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row.window));
    // Only output 2's record limits; the others are neutral.
    QVector<MonitoringPayload::Limiter> limiters(4);
    limiters[2] = MonitoringPayload::Limiter{peak, rms, quint8(rmsValue)};
    row.first->updateMonitoring(monitoring(0.5f, limiters));

    QVERIFY(row.first->isEnabled());
    // The linear level 0.5 is 20 * log10(0.5) = -6.0206 dB; times 100 and rounded that is -602.
    // The limiter factors must not change this bar.
    QCOMPARE(qRound(metersChild<LevelMeter>(row.first, "levelMeter")->currentLevel() * 100), -602);
    QVERIFY(std::abs(metersChild<LevelMeter>(row.first, "gainReductionMeter")->currentLevel() - reduction) < 1e-3);
    QCOMPARE(metersChild<LevelMeter>(row.first, "rmsMeter")->currentLevel(), double(rmsValue));
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    QCOMPARE(lampColour(row.first, "peakLamp"), peakLit ? style->meterLevelLimit() : style->meterBackground());
    QCOMPARE(lampColour(row.first, "rmsLamp"), rmsLit ? style->meterLevelLimit() : style->meterBackground());
    // The lamp has to take its new colour at once, with no animation still running after the
    // update.
    QVERIFY(!metersChild<LedIndicator>(row.first, "peakLamp")->isAnimating());
    // The second meter is filled for the picture only, and just for the row in which both lamps
    // are lit. Its output 1 has a neutral limiter record and a level of 0.05, about -26 dB.
    if (QByteArray(QTest::currentDataTag()) == "both limiters") {
        row.second->setOutputAddress(outputAddr(1));
        row.second->setInlineText(QStringLiteral("LF"));
        row.second->updateMonitoring(monitoring(0.05f, limiters));
        SAVE_SCREENSHOT(&row.window, QStringLiteral("outputmeters_limiting"));
    }
}

void TestOutputMeters::outputsWithoutDataRest_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("limiterArea");
    QTest::addColumn<bool>("trailingBytes");

    // The message reports four outputs.
    QTest::newRow("output beyond the reported levels") << 5 << true << false;
    // Levels of four outputs, but no limiter area behind them.
    QTest::newRow("no limiter records") << 2 << false << false;
    // No limiter area, but bytes that look like limiting records follow the levels.
    QTest::newRow("bytes behind the levels") << 2 << false << true;
}

void TestOutputMeters::outputsWithoutDataRest()
{
    QFETCH(int, output);
    QFETCH(bool, limiterArea);
    QFETCH(bool, trailingBytes);

    LogicalChannelOutputMeterWidget meter;
    meter.setOutputAddress(outputAddr(output));
    // These records would light both lamps and set the RMS bar to 200 if they were read, so
    // resting meters show that they were ignored.
    const QVector<MonitoringPayload::Limiter> limiting(4, MonitoringPayload::Limiter{0.5f, 0.5f, 200});
    Pxa::MonitoringData data = monitoring(1.0f, limiting, limiterArea);
    if (trailingBytes) {
        // The records of a limiting area, without block 4 to announce them.
        MonitoringPayload withArea;
        withArea.inputs = QVector<float>(12, 0.1f);
        withArea.outputs = QVector<float>(4, 1.0f);
        withArea.limiterArea = true;
        withArea.limiters = limiting;
        // Each of the four records takes 12 bytes and they end the message, so the last 48 bytes
        // are exactly the limiter records. They are appended to a message that was built without a
        // limiter area.
        const QByteArray records = withArea.bytes().right(12 * 4);
        data = Pxa::MonitoringData(data.data + records);
    }
    // The message has to count as valid even with extra bytes behind it. Otherwise the meters
    // could rest merely because the whole message was rejected.
    QVERIFY(data.valid);
    meter.updateMonitoring(data);

    // The level bar rests at -60 dB, the bottom value, when its output is not in the message. For
    // a reported output the linear level 1.0 gives 0 dB, even though the limiter part is missing.
    if (output >= 4)
        QCOMPARE(metersChild<LevelMeter>(&meter, "levelMeter")->currentLevel(), -60.0);
    else
        QCOMPARE(metersChild<LevelMeter>(&meter, "levelMeter")->currentLevel(), 0.0);
    QCOMPARE(metersChild<LevelMeter>(&meter, "gainReductionMeter")->currentLevel(), 0.0);
    QCOMPARE(metersChild<LevelMeter>(&meter, "rmsMeter")->currentLevel(), 0.0);
    const QColor dark = GlobalStyleParams::instance()->meterBackground();
    QCOMPARE(lampColour(&meter, "peakLamp"), dark);
    QCOMPARE(lampColour(&meter, "rmsLamp"), dark);
}

// Takes one widget from no address to output 0 and back to no address. The middle step matters: it
// lights the lamp and raises the RMS bar to 200, so the last checks prove a real reset and not
// just the starting state.
void TestOutputMeters::clearedAddressDisablesAndRests()
{
    LogicalChannelOutputMeterWidget meter;
    QVERIFY(!meter.isEnabled());
    // Without an output, monitoring data change nothing.
    const QVector<MonitoringPayload::Limiter> limiting(4, MonitoringPayload::Limiter{0.5f, 0.5f, 200});
    meter.updateMonitoring(monitoring(1.0f, limiting));
    QCOMPARE(metersChild<LevelMeter>(&meter, "rmsMeter")->currentLevel(), 0.0);

    meter.setOutputAddress(outputAddr(0));
    meter.updateMonitoring(monitoring(1.0f, limiting));
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    QCOMPARE(lampColour(&meter, "peakLamp"), style->meterLevelLimit());
    QCOMPARE(metersChild<LevelMeter>(&meter, "rmsMeter")->currentLevel(), 200.0);

    // A default-constructed address means no output. No update follows, so clearing the address
    // must by itself darken the lamps and drop the bar.
    meter.setOutputAddress(Pxa::TIAddr());
    QVERIFY(!meter.isEnabled());
    QCOMPARE(lampColour(&meter, "peakLamp"), style->meterBackground());
    QCOMPARE(lampColour(&meter, "rmsLamp"), style->meterBackground());
    QCOMPARE(metersChild<LevelMeter>(&meter, "rmsMeter")->currentLevel(), 0.0);
}

void TestOutputMeters::mutingSwitchesAllColours()
{
    LogicalChannelOutputMeterWidget meter;
    const GlobalStyleParams *s = GlobalStyleParams::instance();
    auto *level = metersChild<LevelMeter>(&meter, "levelMeter");
    auto *reduction = metersChild<LevelMeter>(&meter, "gainReductionMeter");
    auto *rms = metersChild<LevelMeter>(&meter, "rmsMeter");
    // Gathers three colours and the section value in one list, so a single QCOMPARE covers a
    // meter's whole scheme.
    const auto scheme = [](const LevelMeter *m) {
        return QVariantList{m->lowColour(), m->midColour(), m->limitColour(), m->colourSection()};
    };
    const QVariantList normal{s->meterLevelLow(), s->meterLevelMid(), s->meterLevelLimit(), 0.5};
    const QVariantList limiter{s->meterLevelLimiterLow(), s->meterLevelLimiterMid(), s->meterLevelLimit(), 0.5};
    const QVariantList muted{s->meterLevelMuteLow(), s->meterLevelMuteMid(), s->meterLevelMuteLimit(), 0.5};

    QCOMPARE(scheme(reduction), limiter);
    QCOMPARE(scheme(rms), normal);
    // The level meter takes its colour section from the style instead of the fixed 0.5, so it is
    // compared value by value and not against one of the lists above.
    QCOMPARE(level->limitColour(), s->meterLevelLimit());
    QCOMPARE(level->colourSection(), s->meterLevelColourSection());

    meter.setMuted(true);
    QCOMPARE(scheme(reduction), muted);
    QCOMPARE(scheme(rms), muted);
    QCOMPARE(level->lowColour(), s->meterLevelMuteLow());
    QCOMPARE(level->limitColour(), s->meterLevelMuteLimit());

    meter.setMuted(false);
    QCOMPARE(scheme(reduction), limiter);
    QCOMPARE(scheme(rms), normal);
    QCOMPARE(level->lowColour(), s->meterLevelLow());
}

void TestOutputMeters::metersFollowTheirScales()
{
    MeterRow row;
    row.first->setOutputAddress(outputAddr(0));
    row.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row.window));

    // QCOMPARE and QVERIFY leave the enclosing function with a plain return on failure, so this
    // lambda must return nothing. It looks at the second meter, the one farther from the scale.
    const auto check = [&row]() {
        const QList<QPair<const char *, QwtScaleWidget *>> pairs{{"levelMeter", row.scale->levelScale},
                                                                 {"gainReductionMeter", row.scale->gainReductionScale},
                                                                 {"rmsMeter", row.scale->rmsScale}};
        for (const auto &pair : pairs) {
            const LevelMeter *meter = metersChild<LevelMeter>(row.second, pair.first);
            int start = 0, end = 0;
            // The hints are the margins above and below the scale's line, and the meter covers
            // that line including both end pixels. With a height of 300 and margins of 10 the
            // meter starts at 10 and is 281 pixels high. Global coordinates are needed because
            // meter and scale lie in different parents.
            pair.second->getBorderDistHint(start, end);
            QCOMPARE(meter->mapToGlobal(QPoint(0, 0)).y(), pair.second->mapToGlobal(QPoint(0, start)).y());
            QCOMPARE(meter->height(), pair.second->height() - start - end + 1);
            QCOMPARE(meter->width(), PxaGui::px(21));
        }
        // Lamps above, labels below the limiter meters.
        const LevelMeter *reduction = metersChild<LevelMeter>(row.second, "gainReductionMeter");
        const QRect lamp = metersChild<LedIndicator>(row.second, "peakLamp")->geometry();
        // The lamp starts 10 units above the bar and is 6 high, which leaves a gap of 4, the same
        // as between the bar and its label below.
        QCOMPARE(lamp, QRect(reduction->x(), reduction->y() - PxaGui::px(10), PxaGui::px(21), PxaGui::px(6)));
        const QLabel *label = metersChild<QLabel>(row.second, "peakLabel");
        QCOMPARE(label->geometry(), QRect(reduction->x(), reduction->y() + reduction->height() + PxaGui::px(4),
                                     PxaGui::px(21), PxaGui::px(15)));
        QCOMPARE(label->text(), QStringLiteral("PEAK"));
        QCOMPARE(metersChild<QLabel>(row.second, "rmsLabel")->text(), QStringLiteral("RMS"));
        // Labels and lamps stay inside the widget.
        QVERIFY(row.second->rect().contains(lamp));
        QVERIFY(row.second->rect().contains(metersChild<QLabel>(row.second, "rmsLabel")->geometry()));
    };
    check();
    SAVE_SCREENSHOT(&row.window, QStringLiteral("outputmeters_idle"));
    // Growing the window from 320 to 480 pixels moves the scale lines, so the second check shows
    // that the meters follow a resize and not just the first layout.
    row.window.resize(140, 480);
    QTRY_COMPARE(row.scale->height(), row.second->height());
    check();
}

} // namespace OutputMetersTest

using OutputMetersTest::TestOutputMeters;

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included after it.
HALCYRA_WIDGET_TEST_MAIN(TestOutputMeters)
#include "tst_outputmeters.moc"
