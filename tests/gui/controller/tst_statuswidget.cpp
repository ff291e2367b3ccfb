/*
 * Checks an amplifier's status display and the details dialog it opens against monitoring messages
 * with known contents. block7Message builds such a message, StatusRig puts a StatusWidget over a
 * mock amplifier and its sync manager, and the tests either hand messages straight to
 * updateSystemState or let a device send them. Labels and LEDs are then looked up by object name
 * and compared with the expected text and colour. The registry is built once in initTestCase and
 * shared by the rigs, so it must exist before the first rig and outlive the last.
 */
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest/QtTest>

#include <memory>

#include "common/indicators/ledindicator.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "controller/status/statuswidget.h"
#include "controller/status/systeminfodialog.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/emulateddevice.h"
#include "support/emulatedmanagerrig.h"
#include "support/linktimingguard.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace StatusWidgetTest {

using TarnixCon::StatusWidget;
using TarnixCon::SystemInfoDialog;

namespace {

// A monitoring message whose block 7 holds the flags, the fan speeds (left,
// right), the output voltages and the output temperatures.
Pxa::MonitoringData block7Message(quint32 flags, QVector<quint16> fans = {0, 0},
                                  QVector<quint16> volts = {0, 0, 0, 0}, QVector<qint8> temperatures = {0, 0, 0, 0})
{
    // The lists are read with at(), so fans needs at least two entries and volts and temperatures
    // four each; further entries are ignored. Flags and temperatures go in through the payload
    // helper, while fans and voltages are patched into the finished bytes.
    MonitoringPayload payload;
    // With the summary off the channel block is the first one, which the fixed offset below counts
    // on.
    payload.speakerSummary = false;
    payload.channelBlock = true;
    payload.flags = flags;
    for (int i = 0; i < 4; ++i)
        payload.temperatures[i] = temperatures.at(i);
    QByteArray bytes = payload.bytes();
    // Header of 4 bytes and one (id, length) pair: block 7 starts at 6.
    const int block = 6;
    // Words are stored low byte first: a fan speed of 1200 (0x04B0) becomes B0 04. The lambda
    // changes bytes by reference, so it has to run before the MonitoringData is built from them.
    auto putWord = [&bytes](int offset, quint16 value) {
        bytes[offset] = char(value & 0xFF);
        bytes[offset + 1] = char(value >> 8);
    };
    // The flags take the first four bytes of the block, so the fans sit at 4 and 6 in it, which is
    // 10 and 12 in the message.
    for (int i = 0; i < 2; ++i)
        putWord(block + 4 + 2 * i, fans.at(i));
    // The voltages take block offsets 8 to 15, directly after the fans.
    for (int i = 0; i < 4; ++i)
        putWord(block + 8 + 2 * i, volts.at(i));
    return Pxa::MonitoringData(bytes);
}

// Builds a flag word from bit numbers: bits({7, 11}) is 0x80 | 0x800 = 0x880. The numbers must lie
// in 0 to 31, a repeated one changes nothing, and the unsigned 1 keeps the shift to bit 31 well
// defined.
quint32 bits(std::initializer_list<int> list)
{
    quint32 word = 0;
    for (int b : list)
        word |= 1u << b;
    return word;
}

// A missing label gives a telling text instead of a null pointer, so the comparison fails and its
// output names the label that was not found.
QString text(QWidget *parent, const char *name)
{
    auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}

// A missing LED gives an invalid colour, which equals no valid one, so a comparison with a style
// colour fails instead of crashing.
QColor ledColour(QWidget *parent, const char *name)
{
    auto *led = parent->findChild<LedIndicator *>(QString::fromLatin1(name));
    return led ? led->color() : QColor();
}

} // namespace

// A demo second-generation amplifier with its sync manager and the
// status line over it, fed with the device's monitoring messages as the
// controller window feeds it.
struct StatusRig
{
    // Declared first and therefore destroyed last: the destructor resets the other three by hand
    // and leaves the device to go with the members.
    std::unique_ptr<Pxa::MockDevice> device;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<Pxl::SyncManagerAmp2> manager;
    std::unique_ptr<StatusWidget> widget;

    // The order of construction matters, since each object is handed raw pointers to earlier ones:
    // the manager takes the preset and the device, the widget takes the manager.
    explicit StatusRig(Pxl::DCRUniversal *registry)
    {
        Pxl::MockDeviceBuilder builder(registry);
        builder.setDeviceTypeId(176);
        builder.setName(QStringLiteral("Stage Left"));
        builder.setFirmwareVersion(1, 2, 0, 0);
        device = builder.build();
        device->setResponseDelay(1);
        live.reset(registry->createPreset(4001));
        manager = std::make_unique<Pxl::SyncManagerAmp2>(live.get(), device.get(), registry->modelLimits());
        widget = std::make_unique<StatusWidget>(manager.get());
        // The widget is the context of the connection, so the connection ends with it and the
        // lambda cannot reach a deleted widget. The lambda captures this, so the rig must stay at
        // the address where it was built.
        QObject::connect(device.get(), &Pxa::Device::receivedMonitoringData, widget.get(),
                         [this](Pxa::Device *, const Pxa::MonitoringData &data, int) {
                             widget->updateSystemState(data);
                         });
    }
    // Takes the rig down in reverse order: the widget before the manager it was given, pulsing
    // stopped while the manager still exists, and the preset only after the manager that works on
    // it.
    ~StatusRig()
    {
        widget.reset();
        manager->stopPulsing();
        manager.reset();
        live.reset();
    }
    SystemInfoDialog *dialog() const { return widget->systemInfoDialog(); }
};

// Tests that need a device build a rig of their own, so what they set on it cannot leak into the
// next test or data row. The pairs ending in _data supply the rows by Qt Test's naming rule.
class TestStatusWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void statusFollowsTheDemoAmplifier();
    void systemState_data();
    void systemState();
    void messagesWithoutBlock7ChangeNothing();
    void dialogReadings_data();
    void dialogReadings();
    void hiddenDialogIgnoresMonitoring();
    void runtimeText_data();
    void runtimeText();
    void emulatedAmplifierFeedsTheStatus();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

// Qt Test runs this once before the other test functions. The registry takes its data from the Qt
// resource path, so the test needs no such files on disk.
void TestStatusWidget::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    // The colours that tell the states apart must differ for the checks to mean anything.
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    QVERIFY(style->semiAlertFontColor() != style->linkIndicatorInSync());
    QVERIFY(style->linkIndicatorOutOfSync() != style->linkIndicatorInSync());
}

void TestStatusWidget::statusFollowsTheDemoAmplifier()
{
    // Declared before the rig, so it is in place when the device and manager are created and is
    // still there when they are destroyed.
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    StatusRig rig(m_registry.get());
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    StatusWidget *widget = rig.widget.get();
    // Nothing is evaluated before the first signal and the first message.
    QCOMPARE(text(widget, "linkLabel"), QStringLiteral("Sync State: Connected"));
    QCOMPARE(text(widget, "systemStateLabel"), QStringLiteral("System state: ?"));
    widget->show();

    // The state is reached through the event loop, hence QTRY_COMPARE, which goes on processing
    // events until the values match or its time runs out.
    rig.manager->addCategoryDemand({0, 1, 2, 3, 4, 5});
    QTRY_COMPARE(rig.manager->combinedSyncState(), Pxl::AbstractSyncManager::InSync);
    QCOMPARE(text(widget, "linkLabel"), QStringLiteral("Sync State: Connected"));
    QCOMPARE(ledColour(widget, "linkIndicator"), style->linkIndicatorInSync());

    // The device's monitoring messages reach the status line: the demo
    // amplifier reports no fault.
    QTRY_COMPARE(text(widget, "systemStateLabel"), QStringLiteral("System State: OK"));
    QCOMPARE(ledColour(widget, "systemStateIndicator"), style->linkIndicatorInSync());
    SAVE_SCREENSHOT(widget, QStringLiteral("controller_status_insync"));

    // More details brings up the dialog, which fills from the device's data.
    SystemInfoDialog *dialog = rig.dialog();
    QVERIFY(!dialog->isVisible());
    QTest::mouseClick(widget->findChild<QPushButton *>("moreDetailsButtons"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Stage Left / System Info"));
    QCOMPARE(text(dialog, "ipLabel"), QStringLiteral("Virtual"));
    QCOMPARE(text(dialog, "fwVersionLabel"), rig.device->deviceData().firmwareVersion().toDisplayString());
    QCOMPARE(text(dialog, "linkLabel"), QStringLiteral("Connected"));
    // A hidden dialog takes no readings, so the main page appears only with a message that arrives
    // after the click. That has to be waited for before the labels are read.
    QTRY_COMPARE(dialog->pages()->currentWidget()->objectName(), QStringLiteral("mainPage"));
    // The demo amplifier: AES inputs locked, Dante connected, fans at
    // 4500 rpm, 224 V and 42 °C on every output.
    QCOMPARE(text(dialog, "aes12Label"), QStringLiteral("Locked"));
    QCOMPARE(text(dialog, "aes34Label"), QStringLiteral("Locked"));
    QCOMPARE(text(dialog, "danteLabel"), QStringLiteral("Connected"));
    QCOMPARE(text(dialog, "leftFanLabel"), QStringLiteral("4500"));
    QCOMPARE(text(dialog, "rightFanLabel"), QStringLiteral("4500"));
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(text(dialog, qPrintable(QStringLiteral("outTempLabel%1").arg(i))), QStringLiteral("42°C"));
        QCOMPARE(text(dialog, qPrintable(QStringLiteral("outVLabel%1").arg(i))), QStringLiteral("224 V"));
        // isVisible() is false for any child of a hidden parent too. The check means something
        // here because the dialog is open and its main page is the current one.
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("outProtectLabel%1").arg(i))->isVisible());
    }
    // The runtimes come from the sync manager and keep counting.
    QCOMPARE(rig.manager->runtimes().total / 3600, qint64(42));
    // Both sides are evaluated again on each try, because the runtime moves on while the label
    // waits for its next update.
    QTRY_COMPARE(text(dialog, "uptimeTotalLabel"), SystemInfoDialog::runtimeText(rig.manager->runtimes().total));
    QTRY_COMPARE(text(dialog, "uptimeLabel"), SystemInfoDialog::runtimeText(rig.manager->runtimes().current));
    SAVE_SCREENSHOT(dialog, QStringLiteral("controller_systeminfo"));

    // A rename on the device side reaches the title.
    rig.manager->submitDeviceName(QStringLiteral("Stage Right"));
    QTRY_COMPARE(dialog->windowTitle(), QStringLiteral("Stage Right / System Info"));

    // The device going away: both sync lines say so.
    rig.device->setOnline(false);
    // Only this label is waited for. Once it has changed, the LED and the dialog's line must
    // already agree with it, so they are compared at once.
    QTRY_COMPARE(text(widget, "linkLabel"), QStringLiteral("Sync State: Disconnected"));
    QCOMPARE(ledColour(widget, "linkIndicator"), style->linkIndicatorOutOfSync());
    QCOMPARE(text(dialog, "linkLabel"), QStringLiteral("Disconnected"));
    SAVE_SCREENSHOT(widget, QStringLiteral("controller_status_disconnected"));
}

// The rows show the layout of the fault flags: bits 6 to 9 are protection of outputs 1 to 4, 10
// and 11 the left and right fan, 12 to 15 temperature and 16 to 19 voltage. One kind of fault
// gives its own word, two kinds give "Warning", however many bits are set within a kind.
void TestStatusWidget::systemState_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<bool>("semiAlertLed");

    // Bits 0 to 2 report the inputs and the Dante connection, so they must not count as faults.
    QTest::newRow("nothing") << bits({0, 1, 2}) << "System State: OK" << false << false;
    // Protection decides the LED, the count decides the word.
    QTest::newRow("protection 2 and fan") << bits({7, 11}) << "System State: Warning" << true << true;
    QTest::newRow("protection 4") << bits({9}) << "System State: Protected" << true << true;
    QTest::newRow("left fan") << bits({10}) << "System State: Fan" << true << false;
    QTest::newRow("temperature only") << bits({13}) << "System State: Temperature" << true << false;
    QTest::newRow("voltage only") << bits({19}) << "System State: Voltage" << true << false;
    // Bits 12 and 16 are two kinds, so the word is "Warning", but with no protection bit set the
    // LED keeps its in-sync colour.
    QTest::newRow("temperature and voltage") << bits({12, 16}) << "System State: Warning" << true << false;
    QTest::newRow("two fans count once") << bits({10, 11}) << "System State: Fan" << true << false;
    QTest::newRow("bits beyond 19") << bits({20, 31}) << "System State: OK" << false << false;
}

void TestStatusWidget::systemState()
{
    QFETCH(quint32, flags);
    QFETCH(QString, label);
    QFETCH(bool, alert);
    QFETCH(bool, semiAlertLed);
    StatusRig rig(m_registry.get());
    StatusWidget *widget = rig.widget.get();
    // Start from the other state so that each change shows.
    widget->updateSystemState(block7Message(alert ? 0 : bits({6, 10})));
    widget->updateSystemState(block7Message(flags));

    QCOMPARE(text(widget, "systemStateLabel"), label);
    // The mark is a property read by name. One that was never set yields an invalid QVariant,
    // whose toBool() is false.
    QCOMPARE(widget->findChild<QLabel *>("systemStateLabel")->property("isAlert").toBool(), alert);
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    QCOMPARE(ledColour(widget, "systemStateIndicator"),
             semiAlertLed ? style->semiAlertFontColor() : style->linkIndicatorInSync());
    if (QByteArray(QTest::currentDataTag()) == "protection 2 and fan") {
        widget->show();
        SAVE_SCREENSHOT(widget, QStringLiteral("controller_status_warning"));
    }
}

void TestStatusWidget::messagesWithoutBlock7ChangeNothing()
{
    StatusRig rig(m_registry.get());
    StatusWidget *widget = rig.widget.get();
    // Opened before the first message, so that the placeholder page checked below is due to the
    // missing block and not to a hidden dialog.
    rig.dialog()->show();
    MonitoringPayload levelsOnly;
    widget->updateSystemState(Pxa::MonitoringData(levelsOnly.bytes()));
    QCOMPARE(text(widget, "systemStateLabel"), QStringLiteral("System state: ?"));
    QCOMPARE(rig.dialog()->pages()->currentWidget()->objectName(), QStringLiteral("placeholderPage"));

    widget->updateSystemState(block7Message(bits({7})));
    QCOMPARE(text(widget, "systemStateLabel"), QStringLiteral("System State: Protected"));
    // A message with levels only must not clear a fault that an earlier block 7 reported.
    widget->updateSystemState(Pxa::MonitoringData(levelsOnly.bytes()));
    QCOMPARE(text(widget, "systemStateLabel"), QStringLiteral("System State: Protected"));
    QVERIFY(rig.dialog()->findChild<QLabel *>("outProtectLabel2")->isVisible());
}

// Bits 0 and 1 are the locks of the two AES pairs, bit 2 is the Dante connection and bit 3 its
// mute. The mute counts only together with the connection: bits 2 and 3 give "Muted", bit 3 alone
// "Not Connected".
void TestStatusWidget::dialogReadings_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QStringList>("expected"); // aes12, aes34, dante
    QTest::addColumn<QVector<bool>>("protection");

    QTest::newRow("all quiet") << quint32(0)
                               << QStringList{"Unlocked", "Unlocked", "Not Connected"}
                               << QVector<bool>{false, false, false, false};
    QTest::newRow("dante muted") << bits({1, 2, 3}) << QStringList{"Unlocked", "Locked", "Muted"}
                                 << QVector<bool>{false, false, false, false};
    QTest::newRow("muted without connection") << bits({0, 3}) << QStringList{"Locked", "Unlocked", "Not Connected"}
                                              << QVector<bool>{false, false, false, false};
    QTest::newRow("protection 1 and 3") << bits({2, 6, 8}) << QStringList{"Unlocked", "Unlocked", "Connected"}
                                        << QVector<bool>{true, false, true, false};
}

void TestStatusWidget::dialogReadings()
{
    QFETCH(quint32, flags);
    QFETCH(QStringList, expected);
    QFETCH(QVector<bool>, protection);
    StatusRig rig(m_registry.get());
    SystemInfoDialog *dialog = rig.dialog();
    dialog->show();
    // Bits 11, 12 and 17 are used by none of the rows, so the alert marks can be checked alike in
    // each: right fan, temperature 1 and voltage 2. The readings include the ends of their ranges,
    // 65535 for a voltage and -128 and 127 for a temperature, to catch a wrong width or sign.
    rig.widget->updateSystemState(block7Message(flags | bits({12, 17, 11}), {1200, 3400}, {230, 0, 65535, 12},
                                                {-5, 0, 127, -128}));
    QCOMPARE(dialog->pages()->currentWidget()->objectName(), QStringLiteral("mainPage"));
    QCOMPARE(QStringList({text(dialog, "aes12Label"), text(dialog, "aes34Label"), text(dialog, "danteLabel")}),
             expected);
    // Label names count outputs from 1 while the protection flags start at bit 6, so index i
    // stands for label i + 1 and bit 6 + i.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("outProtectLabel%1").arg(i + 1))->isVisible(),
                 protection.at(i));
    // A present temperature of 0 is shown as such; alerts mark their labels.
    QCOMPARE(QStringList({text(dialog, "outTempLabel1"), text(dialog, "outTempLabel2"), text(dialog, "outTempLabel3"),
                          text(dialog, "outTempLabel4")}),
             QStringList({"-5°C", "0°C", "127°C", "-128°C"}));
    QCOMPARE(QStringList({text(dialog, "outVLabel1"), text(dialog, "outVLabel2"), text(dialog, "outVLabel3"),
                          text(dialog, "outVLabel4")}),
             QStringList({"230 V", "0 V", "65535 V", "12 V"}));
    QCOMPARE(text(dialog, "leftFanLabel"), QStringLiteral("1200"));
    QCOMPARE(text(dialog, "rightFanLabel"), QStringLiteral("3400"));
    QCOMPARE(dialog->findChild<QLabel *>("outTempLabel1")->property("isAlert").toBool(), true);
    QCOMPARE(dialog->findChild<QLabel *>("outTempLabel2")->property("isAlert").toBool(), false);
    QCOMPARE(dialog->findChild<QLabel *>("outVLabel2")->property("isAlert").toBool(), true);
    QCOMPARE(dialog->findChild<QLabel *>("outVLabel1")->property("isAlert").toBool(), false);
    QCOMPARE(dialog->findChild<QLabel *>("leftFanLabel")->property("isAlert").toBool(), false);
    QCOMPARE(dialog->findChild<QLabel *>("rightFanLabel")->property("isAlert").toBool(), true);
    if (QByteArray(QTest::currentDataTag()) == "protection 1 and 3")
        SAVE_SCREENSHOT(dialog, QStringLiteral("controller_systeminfo_protection"));

    // A block 7 too short for the temperatures shows them as absent.
    QByteArray shortBlock = QByteArray::fromHex("01000001" "0710") + QByteArray(16, '\0');
    rig.widget->updateSystemState(Pxa::MonitoringData(shortBlock));
    QCOMPARE(text(dialog, "outTempLabel1"), QStringLiteral("-"));
    QCOMPARE(text(dialog, "outVLabel1"), QStringLiteral("0 V"));
}

void TestStatusWidget::hiddenDialogIgnoresMonitoring()
{
    StatusRig rig(m_registry.get());
    SystemInfoDialog *dialog = rig.dialog();
    // Opening and closing it first covers a dialog that has been in use, not just one that was
    // never shown.
    dialog->show();
    SAVE_SCREENSHOT(dialog, QStringLiteral("controller_systeminfo_waiting"));
    dialog->hide();
    // The status line must take this message while the dialog does not. The fan speed of 10 serves
    // as a trace that would show up in the dialog if it did.
    rig.widget->updateSystemState(block7Message(bits({6}), {10, 20}));
    QCOMPARE(text(rig.widget.get(), "systemStateLabel"), QStringLiteral("System State: Protected"));
    QCOMPARE(dialog->pages()->currentWidget()->objectName(), QStringLiteral("placeholderPage"));
    QVERIFY(text(dialog, "leftFanLabel") != QStringLiteral("10"));
    // The runtime clock runs whether the dialog is shown or not.
    QVERIFY(dialog->runtimeTimer()->isActive());
    QCOMPARE(dialog->runtimeTimer()->interval(), 1000);
}

// Seconds are cut off, not rounded, and minutes are padded with a space to two places: 3725 s is 1
// h 2 m 5 s and reads "1 h  2 m", while 3599 s stays at 59 minutes.
void TestStatusWidget::runtimeText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0 h  0 m";
    QTest::newRow("1 h 2 m 5 s") << qint64(3725) << "1 h  2 m";
    QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << "0 h 59 m";
    QTest::newRow("many hours") << qint64(152580) << "42 h 23 m";
    // 5000000000 is above the 32-bit limit of 4294967295. It holds 1388888 full hours with 3200 s
    // left over, which is 53 full minutes.
    QTest::newRow("beyond 32 bits") << qint64(5000000000LL) << "1388888 h 53 m";
}

void TestStatusWidget::runtimeText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(SystemInfoDialog::runtimeText(seconds), expected);
}

void TestStatusWidget::emulatedAmplifierFeedsTheStatus()
{
    // AES pair 1/2 locked, protection on output 2 and temperature on output 2: the last two are
    // different kinds of fault, hence the "Warning" expected below.
    const quint32 flags = bits({0, 7, 13});
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &, Emu::EmulatedDevice *d) {
        // No bytes are patched by offset here, so unlike in block7Message the speaker summary can
        // keep its default.
        MonitoringPayload payload;
        payload.channelBlock = true;
        payload.flags = flags;
        payload.temperatures[1] = 71;
        d->setMonitoringPayload(0, payload.bytes());
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QVERIFY(device);
    // qobject_cast gives null for a manager of another type, and the check stops the test before
    // the pointer is used.
    auto *manager = qobject_cast<Pxl::SyncManagerAmp2 *>(rig.manager->syncManager(device));
    QVERIFY(manager);

    // Created after the rig and so destroyed before it, which keeps the manager alive for as long
    // as the widget points to it.
    StatusWidget widget(manager);
    QObject::connect(device, &Pxa::Device::receivedMonitoringData, &widget,
                     [&widget](Pxa::Device *, const Pxa::MonitoringData &data, int) {
                         widget.updateSystemState(data);
                     });
    // The dialog is opened before monitoring is asked for, so that it can take the very first
    // message.
    widget.systemInfoDialog()->show();
    manager->addCategoryDemand({Pxl::AbstractSyncManager::Monitoring});
    QTRY_COMPARE(text(&widget, "systemStateLabel"), QStringLiteral("System State: Warning"));
    SystemInfoDialog *dialog = widget.systemInfoDialog();
    QTRY_COMPARE(text(dialog, "outTempLabel2"), QStringLiteral("71°C"));
    QCOMPARE(text(dialog, "aes12Label"), QStringLiteral("Locked"));
    QVERIFY(dialog->findChild<QLabel *>("outProtectLabel2")->isVisible());
    QCOMPARE(text(dialog, "ipLabel"), Emu::UdpEmulator::address(2).toString());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Amp 2 / System Info"));
    manager->removeCategoryDemand({Pxl::AbstractSyncManager::Monitoring});
}

} // namespace StatusWidgetTest

using StatusWidgetTest::TestStatusWidget;

// The moc file has to be included here because the Q_OBJECT class is declared in this source file
// and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestStatusWidget)
#include "tst_statuswidget.moc"
