// The limiter threshold as the user sees it: the power typed in watts, the
// voltage it gives at the speaker impedance (peak or RMS) and its level in
// dBu, worked out by hand; the mark of a power above the maximum follows the
// maximum power alone.
#include "designer/editors/limiterthresholdcomponent.h"

#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

class TestLimiterThresholdComponent : public QObject
{
    Q_OBJECT

private slots:
    void showsVoltageAndLevelOfTypedPower_data();
    void showsVoltageAndLevelOfTypedPower();
    void markFollowsMaximumPowerOnly_data();
    void markFollowsMaximumPowerOnly();
    void wheelOverUnfocusedBoxChangesNothing();
};

namespace {

QDoubleSpinBox *thresholdBoxNamed(LimiterThresholdComponent &component, const char *name)
{
    auto *box = component.findChild<QDoubleSpinBox *>(QString::fromLatin1(name));
    if (!box)
        qFatal("no %s", name);
    return box;
}

void typeThresholdWatts(QDoubleSpinBox *box, double watts)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(watts, 'f', 0));
    QTest::keyClick(box, Qt::Key_Enter);
}

} // namespace

void TestLimiterThresholdComponent::showsVoltageAndLevelOfTypedPower_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("watts");
    QTest::addColumn<double>("ohm");
    QTest::addColumn<QString>("voltText");
    QTest::addColumn<QString>("dbuText");

    // sqrt(100 * 8) = 28.28 V RMS, times sqrt(2) = 40.0 V peak,
    // 20 log10(28.28 / 0.7746) = 31.25 dBu.
    QTest::newRow("100 W at 8 ohm, RMS") << 0 << 100.0 << 8.0 << "28.3 V (RMS)" << "31.2 dBu";
    QTest::newRow("100 W at 8 ohm, peak") << 1 << 100.0 << 8.0 << "40.0 V (Peak)" << "31.2 dBu";
    // sqrt(50 * 4) = 14.14 V; 20 log10(14.14 / 0.7746) = 25.23 dBu.
    QTest::newRow("50 W at 4 ohm, RMS") << 0 << 50.0 << 4.0 << "14.1 V (RMS)" << "25.2 dBu";
    QTest::newRow("0 W gives 0 V") << 1 << 0.0 << 8.0 << "0.0 V (Peak)" << "-99.0 dBu";
}

void TestLimiterThresholdComponent::showsVoltageAndLevelOfTypedPower()
{
    QFETCH(int, mode);
    QFETCH(double, watts);
    QFETCH(double, ohm);
    QFETCH(QString, voltText);
    QFETCH(QString, dbuText);

    LimiterThresholdComponent component;
    component.setVoltageMode(mode);
    component.setRange(0, 5000);
    component.setImpedance(ohm);
    component.show();
    QVERIFY(QTest::qWaitForWindowExposed(&component));
    QSignalSpy edits(&component, &AbstractPresetValueEditor::valueChanged);

    // Another power first, so that the typed value is a change.
    component.setValue(watts + 7.0);
    edits.clear();
    typeThresholdWatts(thresholdBoxNamed(component, "wattBox"), watts);

    QCOMPARE(thresholdBoxNamed(component, "voltBox")->text(), voltText);
    QCOMPARE(thresholdBoxNamed(component, "dbuBox")->text(), dbuText);
    // Each keystroke is an edit (the box tracks the keyboard); the last is the typed power.
    QVERIFY(!edits.isEmpty());
    QCOMPARE(edits.last().first().toDouble(), watts);
    QCOMPARE(component.value(), watts);
    SAVE_SCREENSHOT(&component, QStringLiteral("limiterthreshold_") + QString(QTest::currentDataTag()).replace(' ', '_'));
}

void TestLimiterThresholdComponent::markFollowsMaximumPowerOnly_data()
{
    QTest::addColumn<double>("maxPower");
    QTest::addColumn<double>("watts");
    QTest::addColumn<double>("laterOhm");
    QTest::addColumn<bool>("marked");

    QTest::newRow("no maximum given yet") << -1.0 << 100.0 << 8.0 << true;
    QTest::newRow("below the maximum") << 245.0 << 100.0 << 8.0 << false;
    QTest::newRow("at the maximum") << 245.0 << 245.0 << 2.0 << false;
    QTest::newRow("above the maximum") << 245.0 << 300.0 << 16.0 << true;
    QTest::newRow("zero against no maximum") << -1.0 << 0.0 << 8.0 << false;
}

void TestLimiterThresholdComponent::markFollowsMaximumPowerOnly()
{
    QFETCH(double, maxPower);
    QFETCH(double, watts);
    QFETCH(double, laterOhm);
    QFETCH(bool, marked);

    LimiterThresholdComponent component;
    component.setRange(0, 5000);
    if (maxPower >= 0)
        component.setMaxPower(maxPower);
    QDoubleSpinBox *wattBox = thresholdBoxNamed(component, "wattBox");
    component.show();
    QVERIFY(QTest::qWaitForWindowExposed(&component));
    component.setValue(watts + 1.0);
    typeThresholdWatts(wattBox, watts);
    QCOMPARE(wattBox->property("isRangeViolated").toBool(), marked);
    QCOMPARE(wattBox->toolTip(), marked ? QStringLiteral("value exceeds maximum power") : QString());

    // The impedance recomputes the voltage and leaves the mark.
    component.setImpedance(laterOhm);
    QCOMPARE(thresholdBoxNamed(component, "voltBox")->value(), std::round(std::sqrt(watts * laterOhm) * 10.0) / 10.0);
    QCOMPARE(wattBox->property("isRangeViolated").toBool(), marked);

    // The maximum power moves the mark without touching the voltage.
    const double voltage = thresholdBoxNamed(component, "voltBox")->value();
    component.setMaxPower(marked ? watts : watts - 1.0);
    QCOMPARE(wattBox->property("isRangeViolated").toBool(), !marked);
    QCOMPARE(thresholdBoxNamed(component, "voltBox")->value(), voltage);
}

void TestLimiterThresholdComponent::wheelOverUnfocusedBoxChangesNothing()
{
    QWidget window;
    auto *component = new LimiterThresholdComponent(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    component->setRange(0, 5000);
    // Before any impedance the conversion uses 999999 ohm: 1 W gives 1000 V.
    component->setValue(1.0);
    QCOMPARE(thresholdBoxNamed(*component, "voltBox")->text(), QStringLiteral("1000.0 V (RMS)"));
    component->setValue(100.0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    QSignalSpy edits(component, &AbstractPresetValueEditor::valueChanged);
    QDoubleSpinBox *wattBox = thresholdBoxNamed(*component, "wattBox");
    const QPoint centre = wattBox->rect().center();
    QWheelEvent wheel(centre, wattBox->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(wattBox, &wheel);
    QCOMPARE(component->value(), 100.0);
    QCOMPARE(edits.size(), 0);
}

HALCYRA_WIDGET_TEST_MAIN(TestLimiterThresholdComponent)
#include "tst_limiterthresholdcomponent.moc"
