/*
 * Tests the monitoring window and its meter widget in two ways. Against an emulated device,
 * opening a window makes the program request a stream, the device's payload crosses the link, and
 * the test polls until the widgets show what it implies. With a mock device there is no link: the
 * test emits the device's signal itself and compares the meters at once. Both ways read the levels
 * through the same helpers and compare them within a tolerance. The registry is built once for all
 * tests, while the parent widget is dropped after each one.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>
#include <cmath>
#include <memory>

#include "common/indicators/ledindicator.h"
#include "common/plots/scalelevelmeter.h"
#include "common/styleparams/globalstyleparams.h"
#include "manager/monitoring/devicemeterwidget.h"
#include "manager/monitoring/monitoringwindows.h"
#include "manager/monitoring/simplemonitoringwindow.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/emulatedmanagerrig.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxl::AbstractSyncManager;

namespace {

// Expected decibel and percent values are written to four decimals, such as -6.0206 for 0.5, so an
// exact comparison would fail on rounding.
constexpr double Tolerance = 0.01;

bool near(double a, double b)
{
    return std::abs(a - b) < Tolerance;
}

// The levels a meter widget shows for component c.
struct Levels
{
    // The tests fill this struct from brace lists, so the order of the fields is part of its use:
    // swapping two of them would silently compare the wrong meters.
    double input, output, reduction, speaker, powerSupply;
};

// The input meter is one for the whole widget, while the other four come from lists indexed by c.
// So c has to be a valid component index, even when a test is about an invalid one.
Levels levelsOf(const DeviceMeterWidget *w, int c)
{
    return {w->inputMeter()->currentLevel(), w->outputMeters().at(c)->currentLevel(),
            w->gainReductionMeters().at(c)->currentLevel(), w->speakerMeters().at(c)->currentLevel(),
            w->powerSupplyMeters().at(c)->currentLevel()};
}

bool shows(const DeviceMeterWidget *w, int c, const Levels &expected)
{
    const Levels l = levelsOf(w, c);
    return near(l.input, expected.input) && near(l.output, expected.output) && near(l.reduction, expected.reduction)
        && near(l.speaker, expected.speaker) && near(l.powerSupply, expected.powerSupply);
}

} // namespace

// Lets a payload travel through a QVariant, which addColumn() and QFETCH need. The macro has to
// stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(MonitoringPayload)

// The monitoring window and its meters: against an emulated amplifier that
// streams monitoring data at the rate the program asks for, and the meters'
// handling of single monitoring messages.
class TestMonitoringWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void windowFollowsTheEmulatedDevice();
    void hidingReleasesTheMonitoringStream();
    void dspReportFollowsTheComponentCount_data();
    void dspReportFollowsTheComponentCount();
    void meterReadings_data();
    void meterReadings();
    void unusableMessagesAreIgnored_data();
    void unusableMessagesAreIgnored();
    void onlyTheDevicesComponentsAreShown();

private:
    std::unique_ptr<Pxa::MockDevice> mockAmplifier();

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Declared after the registry and therefore destroyed before it, should a window still be
    // alive at the end.
    std::unique_ptr<QWidget> m_parent;
};

void TestMonitoringWindow::initTestCase()
{
    // Only debug output is switched off. Warnings have to stay on, because
    // unusableMessagesAreIgnored() waits for exact warning texts.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Runs after each test function and each data row, also when a failed check returned early.
// Windows that are still children of the parent widget are deleted with it, so the next test
// starts with none.
void TestMonitoringWindow::cleanup()
{
    m_parent.reset();
}

// Each call builds a separate device that the caller owns. onlyTheDevicesComponentsAreShown()
// relies on this when it swaps one device for another.
std::unique_ptr<Pxa::MockDevice> TestMonitoringWindow::mockAmplifier()
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    return builder.build();
}

void TestMonitoringWindow::windowFollowsTheEmulatedDevice()
{
    MonitoringPayload first;
    // The largest input stands in the middle, so a meter that took the first or the last level
    // instead of the maximum would show a different value.
    first.inputs = {0.25f, 0.5f, 0.1f};
    first.outputs = {0.25f, 0.125f};
    first.speakerLoad = 128;
    first.powerSupplyLoad = 255;
    // The payload is set while the rig prepares the device, so the first message the window
    // receives already carries these levels.
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &, Emu::EmulatedDevice *d) {
        d->setMonitoringPayload(0, first.bytes());
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QVERIFY(device);

    m_parent = std::make_unique<QWidget>();
    MonitoringWindows windows(rig.manager.get(), m_registry.get(), m_parent.get());
    SimpleMonitoringWindow *window = windows.open(device);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Monitoring: Amp 2"));
    QCOMPARE(window->findChild<QLabel *>("heading")->text(), QStringLiteral("<h2>Monitoring: Amp 2</h2>"));

    // The program asks for the stream at its monitoring period; the device sends it.
    const int period = 10 * std::max(1, Pxa::LinkTiming::current().monitoringPeriodMs / 10);
    // The expected period is the configured one rounded down to tens, but at least 10: 25 would
    // give 20, and 7 would give 10. The check polls because the request first has to cross the
    // link.
    QTRY_COMPARE(rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) { return d->monitoringPeriodMs(); }), period);
    // One open window accounts for exactly one demand; hidingReleasesTheMonitoringStream() checks
    // that it is given back.
    QCOMPARE(rig.manager->syncManager(device)->demandCount(AbstractSyncManager::Monitoring), 1);

    auto *meters = window->findChild<DeviceMeterWidget *>("meteringWidget");
    QVERIFY(meters);
    // 20·log10 of the largest input (0.5) and output (0.25); 128 and 255 of 255.
    QTRY_VERIFY(shows(meters, 0, {-6.0206, -12.0412, 0.0, 50.1961, 100.0}));

    // Every meter gets a new value, so a stale display cannot pass. The gains multiply to 0.5 ·
    // 0.5 = 0.25 with the middle one left at its default, which is -12.0412 dB, and a speaker load
    // of 51 of 255 is 20 %.
    MonitoringPayload second = first;
    second.inputs = {1.0f};
    second.outputs = {0.5f, 0.5f};
    second.speakerLoad = 51;
    second.powerSupplyLoad = 0;
    second.gains[0] = 0.5f;
    second.gains[2] = 0.5f;
    rig.onEmulated(2, [&](Emu::EmulatedDevice *d) { d->setMonitoringPayload(0, second.bytes()); });
    QTRY_VERIFY(shows(meters, 0, {0.0, -6.0206, -12.0412, 20.0, 0.0}));

    // The link is in step: the LED and the text say so.
    auto *state = window->findChild<QLineEdit *>("linkStateDisplay");
    // Only the text is polled. The colour is compared straight afterwards, so the LED has to be up
    // to date by the time the text reads "Connected".
    QTRY_COMPARE(state->text(), QStringLiteral("Connected"));
    QCOMPARE(window->findChild<LedIndicator *>("linkStateLed")->color(),
             GlobalStyleParams::instance()->linkIndicatorInSync());
    QCOMPARE(window->findChild<QTextBrowser *>("diagnosticDisplay")->toPlainText(),
             QStringLiteral("Device self diagnostic reports no errors"));
    SAVE_SCREENSHOT(window, QStringLiteral("monitoring_window"));

    // A second request shows the same window.
    QCOMPARE(windows.open(device), window);
    // Counts the parent's children as well, since the returned pointer alone would not reveal a
    // second window created on the side.
    QCOMPARE(m_parent->findChildren<SimpleMonitoringWindow *>().size(), 1);
    QVERIFY(windows.isAnyVisible());

    // A device that stops answering goes offline, and the window says so.
    rig.onEmulated(2, [](Emu::EmulatedDevice *d) {
        // Both directions are cut: the device neither hears requests nor gets answers out, though
        // the emulation itself goes on running.
        d->faults().dropIncoming = 1.0;
        d->faults().dropOutgoing = 1.0;
    });
    // Offline once the connection check (5 s) has seen no answer.
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Offline"), 30000);
    // Offline has no colour of its own: the LED takes the background colour of the meters.
    QCOMPARE(window->findChild<LedIndicator *>("linkStateLed")->color(),
             GlobalStyleParams::instance()->meterBackground());
    SAVE_SCREENSHOT(window, QStringLiteral("monitoring_window_offline"));
}

void TestMonitoringWindow::hidingReleasesTheMonitoringStream()
{
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &, Emu::EmulatedDevice *d) {
        d->setMonitoringPayload(0, MonitoringPayload().bytes());
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    AbstractSyncManager *manager = rig.manager->syncManager(device);
    // Both values are read from the emulated device and not from the manager, so they show what
    // really arrived over the link and what was really sent.
    auto period = [&] { return rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) { return d->monitoringPeriodMs(); }); };
    auto sent = [&] { return rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) { return d->monitoringMessagesSent(); }); };
    // The baseline: without a window nothing demands monitoring data, so the counts of 0 and 1
    // further down come from this window alone.
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 0);

    m_parent = std::make_unique<QWidget>();
    MonitoringWindows windows(rig.manager.get(), m_registry.get(), m_parent.get());
    SimpleMonitoringWindow *window = windows.open(device);
    QTRY_VERIFY(period() > 0);
    // More than three messages prove a running stream, not just a single answer to the request.
    QTRY_VERIFY(sent() > 3);

    window->hide();
    // The demand is released within hide() itself, so it is compared at once. The device learns of
    // it later, which is why its period is polled below.
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 0);
    QVERIFY(!windows.isAnyVisible());
    QTRY_COMPARE(period(), 0);
    // Taken only after the device reports period 0. Read any earlier, the count could still grow
    // and the equality check further down would fail.
    const int stoppedAt = sent();
    // The next pulses keep the stream off.
    const int pulses = rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) {
        return d->payloadsOfType(Emu::EmulatedDevice::PulseType, 5).size();
    });
    // Waiting for two further pulses gives the program the chance to ask for the stream again by
    // mistake; without that wait the unchanged count would prove little.
    QTRY_VERIFY(rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) {
                    return d->payloadsOfType(Emu::EmulatedDevice::PulseType, 5).size();
                }) >= pulses + 2);
    QCOMPARE(sent(), stoppedAt);

    // Opened again, the same window demands the stream anew.
    QCOMPARE(windows.open(device), window);
    QVERIFY(window->isVisible());
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 1);
    QTRY_VERIFY(period() > 0);
    // The period alone shows only that the request arrived; a count above the old one shows that
    // data flows again.
    QTRY_VERIFY(sent() > stoppedAt);
}

// The rows change only the number the device claims. It still has one component, so claiming 1
// gives the report, claiming 2 gives a mismatch with "1 found", and claiming 0 leaves the report
// out.
void TestMonitoringWindow::dspReportFollowsTheComponentCount_data()
{
    QTest::addColumn<int>("claimed");
    QTest::addColumn<QString>("report");
    QTest::newRow("no count") << 0 << QString();
    QTest::newRow("one component") << 1 << QStringLiteral("1 DSPs:\n0x01:00b0:ffff");
    QTest::newRow("two claimed, one sent") << 2 << QStringLiteral("Mismatch of component count: 2 claimed, 1 found");
}

void TestMonitoringWindow::dspReportFollowsTheComponentCount()
{
    QFETCH(int, claimed);
    QFETCH(QString, report);
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *) {
        // Overwrites the claimed component count in the device's own data before the program reads
        // it; the entries themselves stay as they are.
        data.mutableFirstEntry()[27] = char(claimed);
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);

    // Built directly, without MonitoringWindows. It is declared after the rig, so it is destroyed
    // before the sync manager it uses.
    SimpleMonitoringWindow window(rig.manager->syncManager(device), m_registry.get());
    const QString text = window.findChild<QTextBrowser *>("dspReportDisplay")->toPlainText();
    // Model and firmware lead in every row; a report, if there is one, follows after a blank line.
    const QString expected = QStringLiteral("Device Model: %1\nFirmware: %2")
                                 .arg(Pxl::deviceTypeName(176), device->deviceData().firmwareVersion().toDisplayString());
    QCOMPARE(text.trimmed(), (report.isEmpty() ? expected : expected + QStringLiteral("\n\n") + report));
    window.show();
    // The measurements below need final sizes, and the layout has settled only once the window is
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At the window's default size no line of the report wraps.
    auto *display = window.findChild<QTextBrowser *>("dspReportDisplay");
    // A second document with the same font and HTML is laid out without a width limit, so its
    // width is that of the longest line. If that fits the viewport, nothing wraps in the real
    // display.
    QTextDocument unwrapped;
    unwrapped.setDefaultFont(display->document()->defaultFont());
    unwrapped.setHtml(display->toHtml());
    unwrapped.setTextWidth(-1);
    QVERIFY2(unwrapped.size().width() <= display->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(unwrapped.size().width()).arg(display->viewport()->width())));
    // Nor is the link state cut.
    auto *linkState = window.findChild<QLineEdit *>("linkStateDisplay");
    QVERIFY(linkState->width() > linkState->fontMetrics().horizontalAdvance(linkState->text()));
    SAVE_SCREENSHOT(&window, QStringLiteral("monitoring_window_dsp_report_%1_claimed").arg(claimed));
}

void TestMonitoringWindow::meterReadings_data()
{
    QTest::addColumn<MonitoringPayload>("payload");
    QTest::addColumn<int>("component");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("output");
    QTest::addColumn<double>("reduction");
    QTest::addColumn<double>("speaker");
    QTest::addColumn<double>("powerSupply");

    MonitoringPayload unity;
    unity.inputs = {1.0f, 0.5f};
    unity.outputs = {0.5f, 1.0f};
    unity.speakerLoad = 128;
    unity.powerSupplyLoad = 255;
    QTest::newRow("unity gains, half speaker load") << unity << 0 << 0.0 << 0.0 << 0.0 << 50.1961 << 100.0;

    // The product 0.5 · 0.5 · 2.0 is 0.5, or -6.0206 dB. Leaving out the third gain would give
    // 0.25 and -12.0412 dB instead. Component 19 is the highest index accepted; 20 is refused in
    // unusableMessagesAreIgnored_data().
    MonitoringPayload limited = unity;
    limited.gains[0] = 0.5f;
    limited.gains[1] = 0.5f;
    limited.gains[2] = 2.0f;
    limited.speakerLoad = 255;
    limited.powerSupplyLoad = 0;
    QTest::newRow("product of the three gains, last component")
        << limited << 19 << 0.0 << 0.0 << -6.0206 << 100.0 << 0.0;

    // Input and output levels are still used, but reduction and loads read 0 although the payload
    // holds 128 and 255. A summary that is absent altogether is treated differently: the whole
    // message is then ignored.
    MonitoringPayload shortSummary = unity;
    shortSummary.speakerSummaryLength = 8;
    QTest::newRow("speaker summary too short: no reduction, no loads")
        << shortSummary << 1 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

// The device is declared before the widget and so outlives it. The mock has one component, yet the
// meters of components 1 and 19 take their levels as well: being hidden does not stop a column
// from being updated.
void TestMonitoringWindow::meterReadings()
{
    QFETCH(MonitoringPayload, payload);
    QFETCH(int, component);
    QFETCH(double, input);
    QFETCH(double, output);
    QFETCH(double, reduction);
    QFETCH(double, speaker);
    QFETCH(double, powerSupply);

    const std::unique_ptr<Pxa::MockDevice> device = mockAmplifier();
    DeviceMeterWidget widget;
    widget.setRegistry(m_registry.get());
    widget.setDevice(device.get());
    // Levels start at the top of each scale's empty end; a speaker meter at
    // 30 % shows that a message with no loads brings it down.
    widget.speakerMeters().at(component)->setLevel(30.0);
    widget.powerSupplyMeters().at(component)->setLevel(30.0);
    // The result is checked right after the signal, with no waiting, so the widget has to handle
    // the message within the emit.
    emit device->receivedMonitoringData(device.get(), Pxa::MonitoringData(payload.bytes()), component);
    QVERIFY(shows(&widget, component, {input, output, reduction, speaker, powerSupply}));
}

void TestMonitoringWindow::unusableMessagesAreIgnored_data()
{
    QTest::addColumn<MonitoringPayload>("payload");
    QTest::addColumn<int>("component");
    QTest::addColumn<QString>("warning");

    // The full speaker load makes a wrongly accepted message visible: the meter would jump to 100.
    MonitoringPayload loud;
    loud.speakerLoad = 255;
    MonitoringPayload noInputs = loud;
    noInputs.inputs.clear();
    QTest::newRow("no input levels") << noInputs << 0
                                     << "Received Pxa::MonitoringData has no input or output levels. Ignoring.";
    MonitoringPayload noOutputs = loud;
    noOutputs.outputs.clear();
    QTest::newRow("no output levels") << noOutputs << 0
                                      << "Received Pxa::MonitoringData has no input or output levels. Ignoring.";
    MonitoringPayload noSummary = loud;
    noSummary.speakerSummary = false;
    noSummary.channelBlock = true;
    QTest::newRow("no speaker summary") << noSummary << 0
                                        << "Received Pxa::MonitoringData has no SpeakerSummary extension.";
    QTest::newRow("component 20") << loud << 20 << "Received Pxa::MonitoringData for component out of range: 20";
    QTest::newRow("component -1") << loud << -1 << "Received Pxa::MonitoringData for component out of range: -1";
}

// Compares the levels before and after the message. Columns 0 and 19 are both checked because they
// are the neighbours of the refused indices -1 and 20.
void TestMonitoringWindow::unusableMessagesAreIgnored()
{
    QFETCH(MonitoringPayload, payload);
    QFETCH(int, component);
    QFETCH(QString, warning);

    const std::unique_ptr<Pxa::MockDevice> device = mockAmplifier();
    DeviceMeterWidget widget;
    widget.setDevice(device.get());
    const Levels before = levelsOf(&widget, 0);
    // Has to come before the emit. It also makes the warning compulsory: the test fails if this
    // exact text does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    emit device->receivedMonitoringData(device.get(), Pxa::MonitoringData(payload.bytes()), component);
    QVERIFY(shows(&widget, 0, before));
    QVERIFY(shows(&widget, 19, before));
}

void TestMonitoringWindow::onlyTheDevicesComponentsAreShown()
{
    const std::unique_ptr<Pxa::MockDevice> device = mockAmplifier();
    QCOMPARE(m_registry->ddeCount(device->deviceData()), 1);
    DeviceMeterWidget widget;
    widget.setRegistry(m_registry.get());
    widget.setDevice(device.get());
    // Without this, isVisible() would be false for every child, and the checks for hidden columns
    // would pass for the wrong reason.
    widget.show();
    auto columnVisible = [&](int c) {
        return widget.outputMeters().at(c)->isVisible() && widget.gainReductionMeters().at(c)->isVisible()
            && widget.speakerMeters().at(c)->isVisible() && widget.powerSupplyMeters().at(c)->isVisible();
    };
    QVERIFY(widget.inputMeter()->isVisible());
    QVERIFY(columnVisible(0));
    for (int c = 1; c < DeviceMeterWidget::MaxComponents; ++c)
        QVERIFY2(!widget.outputMeters().at(c)->isVisible() && !widget.speakerMeters().at(c)->isVisible(),
                 qPrintable(QString::number(c)));

    // The argument is a count, not an index: 3 shows columns 0 to 2, so column 3 is the first
    // hidden one.
    widget.showComponents(3);
    QVERIFY(columnVisible(2));
    QVERIFY(!columnVisible(3));

    // Another device: the former one no longer drives the meters.
    const std::unique_ptr<Pxa::MockDevice> other = mockAmplifier();
    widget.setDevice(other.get());
    MonitoringPayload payload;
    payload.speakerLoad = 255;
    // The same payload is sent by both devices. From the former one it must leave the meter at 0;
    // from the current one it gives 255 of 255, which is 100 %. The second half proves that the
    // payload itself was usable.
    emit device->receivedMonitoringData(device.get(), Pxa::MonitoringData(payload.bytes()), 0);
    QVERIFY(near(widget.speakerMeters().at(0)->currentLevel(), 0.0));
    emit other->receivedMonitoringData(other.get(), Pxa::MonitoringData(payload.bytes()), 0);
    QVERIFY(near(widget.speakerMeters().at(0)->currentLevel(), 100.0));
}

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included after it.
HALCYRA_WIDGET_TEST_MAIN(TestMonitoringWindow)
#include "tst_monitoringwindow.moc"
