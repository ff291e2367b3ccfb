/*
 * Drives the device logging window from the outside: a test sets up emulated or demo amplifiers,
 * opens the window on a hand-driven clock, types a path, clicks the log button and compares the
 * JSON that reaches a temporary folder. The registry is made once for the whole run, while
 * settings, folder and window are renewed around each test. makeWindow() has to come before
 * enterPath() and before any tick, since both work on the window and clock it creates. One test
 * instead goes through the complete manager window and waits for records in real time. The rest
 * cover write errors, monitoring demands, closing, and how a path is proposed, refused or browsed
 * for.
 */
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "manager/demodevices/demodevicecontroller.h"
#include "manager/logging/devicelogclock.h"
#include "manager/logging/deviceloggingwindow.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/emulatedmanagerrig.h"
#include "support/logcapture.h"
#include "support/managerwindowrig.h"
#include "support/monitoringpayload.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

using Pxl::AbstractSyncManager;

namespace {

// A clock that ticks when the test says so, five seconds at a time.
class ManualClock : public DeviceLogClock
{
public:
    void start() override { active = true; }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    QDateTime now() const override { return time; }
    // Time moves on even while the clock is stopped, but the signal is held back. A test can
    // therefore tick after logging ended and check that no further record appears.
    void tick()
    {
        time = time.addMSecs(IntervalMs);
        if (active)
            emit ticked();
    }

    bool active = false;
    // The odd 250 ms prove that milliseconds reach the timestamp: the first record says
    // 10:00:00.250, the ones after one and two ticks say 10:00:05.250 and 10:00:10.250.
    QDateTime time{QDate(2026, 12, 14), QTime(10, 0, 0, 250)};
};

// The records of a log file: JSON objects one after another.
QList<QJsonObject> records(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty list, so a test sees it as a wrong record count.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> out;
    QByteArray pending;
    for (const QByteArray &part : file.readAll().split('\n')) {
        // split() removes the newline, so it is put back. The blank line between two records ends
        // up in front of the next one, where JSON allows white space.
        pending += part + '\n';
        // Only the brace that closes a record stands alone at the start of a line; nested ones are
        // indented. This relies on the indented output format, and an unfinished record at the end
        // of the file is dropped.
        if (part == "}") {
            out.append(QJsonDocument::fromJson(pending).object());
            pending.clear();
        }
    }
    return out;
}

// Builds the payload an emulated amplifier sends: one temperature per channel and the protection
// bits. Temperatures are stored as qint8, so arguments must lie between -128 and 127.
QByteArray temperatureRecord(int a, int b, int c, int d, quint32 flags)
{
    MonitoringPayload p;
    p.channelBlock = true;
    p.temperatures[0] = qint8(a);
    p.temperatures[1] = qint8(b);
    p.temperatures[2] = qint8(c);
    p.temperatures[3] = qint8(d);
    p.flags = flags;
    return p.bytes();
}

// Protection bits for the flags argument. The log prints channel 4 leftmost: Channel1 alone
// becomes "0001", Channel4 alone "1000", both together "1001".
constexpr quint32 Channel1 = 1u << 6;
constexpr quint32 Channel4 = 1u << 9;

// The device logger against emulated amplifiers streaming temperatures, with
// a clock that the test ticks.
class TestDeviceLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordsOfTwoDevicesOverThreeTicks();
    void demoDevicesAreLoggedWithTheFoundOnes();
    void managerLogsEveryDeviceItCounts();
    void unwritableFileIsReportedOnce_data();
    void unwritableFileIsReportedOnce();
    void aDeviceFoundAgainKeepsItsOneDemand();
    void closingStopsLogging();
    void proposedPath_data();
    void proposedPath();
    void pathsThatAreRefused_data();
    void pathsThatAreRefused();
    void browseAsksForTheLogFile();

private:
    DeviceLoggingWindow *makeWindow(Pxl::DeviceManager *manager);
    void enterPath(const QString &path);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DeviceLoggingWindow> m_window;
    // Set by makeWindow() and not cleared by cleanup(), so a test may use it only after its own
    // makeWindow() call.
    ManualClock *m_clock = nullptr;
};

} // namespace

void TestDeviceLogger::initTestCase()
{
    // The manager window's set-up: the registry, the meta types and the style.
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestDeviceLogger::init()
{
    // Starting a log stores its path in the settings. Without emptying them, the path of one test
    // would shape the proposal of the next.
    useEmptyTestSettings(QStringLiteral("TestDeviceLogger"));
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestDeviceLogger::cleanup()
{
    // The window goes first, so that a log still running is not left without its folder.
    m_window.reset();
    m_folder.reset();
}

// Hands the window a ManualClock in place of real time, so that records after the first appear
// exactly when a test ticks. The manager may be null for tests that look only at the path field.
DeviceLoggingWindow *TestDeviceLogger::makeWindow(Pxl::DeviceManager *manager)
{
    m_clock = new ManualClock;
    m_window = std::make_unique<DeviceLoggingWindow>(manager, nullptr, m_clock);
    m_window->show();
    return m_window.get();
}

// Types the path as a user would, key by key, so that the field's validation takes part. An empty
// path just leaves the field cleared. A failed comparison marks the test as failed but returns
// only from this helper, so the caller runs on.
void TestDeviceLogger::enterPath(const QString &path)
{
    auto *edit = m_window->findChild<QLineEdit *>("filePathEdit");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, path);
    QCOMPARE(edit->text(), path);
}

void TestDeviceLogger::recordsOfTwoDevicesOverThreeTicks()
{
    // The emulated devices are numbered from 2, so two of them are 2 and 3. Only device 2 starts
    // with a channel in protection, and the negative values check that the sign survives.
    EmulatedManagerRig rig(m_registry.get(), 2, [](int n, Pxa::DeviceData &, Emu::EmulatedDevice *d) {
        d->setMonitoringPayload(0, n == 2 ? temperatureRecord(40, 35, -5, 20, Channel1)
                                          : temperatureRecord(-20, -30, 60, 61, 0));
    });
    QVERIFY(rig.waitForDevices(2));
    Pxa::Device *amp2 = rig.device(2);
    Pxa::Device *amp3 = rig.device(3);
    // The spies are in place before logging starts, so that the first monitoring data cannot slip
    // past them.
    QSignalSpy data2(amp2, &Pxa::Device::receivedMonitoringData);
    QSignalSpy data3(amp3, &Pxa::Device::receivedMonitoringData);

    makeWindow(rig.manager.get());
    const QString path = m_folder->filePath(QStringLiteral("temperatures.log"));
    enterPath(path);
    auto *log = m_window->findChild<QPushButton *>("logButton");
    QVERIFY(log->isEnabled());
    QTest::mouseClick(log, Qt::LeftButton);
    QVERIFY(log->isChecked());
    QVERIFY(m_clock->isActive());
    QVERIFY(m_window->findChild<QLabel *>("closeWarning")->isVisible());
    QVERIFY(!m_window->findChild<QLineEdit *>("filePathEdit")->isEnabled());
    QCOMPARE(QSettings().value("deviceLogPath").toString(), path);
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("device_logger_logging"));

    // The first record is written at once, before any data came.
    QFile file(path);
    // Reading while the logger is still running also checks that a record is on disk as soon as it
    // is written, not when logging stops.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte by byte to pin the layout as well as the values. Keys come in alphabetical
    // order, as QJsonObject sorts them. -1000 marks a channel without a reading, and 3489660930 is
    // 0xD0000002 in decimal.
    const QByteArray device2 = "            \"data\": {\n"
                               "                \"protected\": \"0000\",\n"
                               "                \"temperatures\": [\n"
                               "                    -1000,\n"
                               "                    -1000,\n"
                               "                    -1000,\n"
                               "                    -1000\n"
                               "                ]\n"
                               "            },\n"
                               "            \"name\": \"Amp 2\",\n"
                               "            \"uniqueId\": 3489660930\n";
    QByteArray device3 = device2;
    device3.replace("Amp 2", "Amp 3").replace("3489660930", "3489660931");
    QCOMPARE(file.readAll(), "{\n"
                             "    \"devices\": [\n"
                             "        {\n"
                                 + device2 + "        },\n        {\n" + device3
                                 + "        }\n"
                                   "    ],\n"
                                   "    \"timestamp\": \"2026-12-14T10:00:00.250\"\n"
                                   "}\n\n");

    // The devices stream while logging is on.
    QTRY_VERIFY(data2.size() >= 2 && data3.size() >= 2);
    m_clock->tick();

    // Rising temperatures and another channel in protection; the third device goes away.
    rig.onEmulated(2, [](Emu::EmulatedDevice *d) {
        d->setMonitoringPayload(0, temperatureRecord(45, 50, 0, 25, Channel1 | Channel4));
    });
    data2.clear();
    // Data with the old payload may still arrive after clear(), so counting signals is not enough.
    // The second temperature tells them apart: 35 before the change, 50 after it. Should both fall
    // into one interval, its highest values are still 45, 50, 0 and 25, because each new
    // temperature is above the old one.
    QTRY_VERIFY(std::any_of(data2.cbegin(), data2.cend(), [](const QList<QVariant> &args) {
        return args.at(1).value<Pxa::MonitoringData>().block7Byte(1) == 50;
    }));
    rig.onEmulated(3, [](Emu::EmulatedDevice *d) {
        // Dropping everything in both directions silences the device without removing it from the
        // emulator, so the manager has to notice the loss by itself.
        d->faults().dropIncoming = 1.0;
        d->faults().dropOutgoing = 1.0;
    });
    // Offline once the connection check (5 s) has seen no answer.
    QTRY_VERIFY_WITH_TIMEOUT(!amp3->isOnline(), 30000);
    m_clock->tick();

    const QList<QJsonObject> written = records(path);
    QCOMPARE(written.size(), 3);
    auto deviceEntry = [](const QString &name, quint32 uid, const QJsonArray &temperatures, const QString &bits) {
        // JSON numbers are doubles, which hold any 32-bit id exactly. Comparing objects ignores
        // the order of keys, while the order of devices in the array counts.
        return QJsonObject{{"name", name},
                           {"uniqueId", double(uid)},
                           {"data", QJsonObject{{"temperatures", temperatures}, {"protected", bits}}}};
    };
    QCOMPARE(written.at(1),
             (QJsonObject{{"timestamp", "2026-12-14T10:00:05.250"},
                          {"devices", QJsonArray{deviceEntry("Amp 2", 0xD0000002u, {40, 35, -5, 20}, "0001"),
                                                 deviceEntry("Amp 3", 0xD0000003u, {-20, -30, 60, 61}, "0000")}}}));
    // Amp 3 is missing because it is offline at the tick, even if it sent data earlier in the
    // interval.
    QCOMPARE(written.at(2),
             (QJsonObject{{"timestamp", "2026-12-14T10:00:10.250"},
                          {"devices", QJsonArray{deviceEntry("Amp 2", 0xD0000002u, {45, 50, 0, 25}, "1001")}}}));
}

// Demo devices are registered with the device manager as found ones are, and
// logged with them in the order of their unique ids: the emulated amplifier,
// the "DEMO Amp" and a demo ZOR device.
void TestDeviceLogger::demoDevicesAreLoggedWithTheFoundOnes()
{
    EmulatedManagerRig rig(m_registry.get(), 1, [](int, Pxa::DeviceData &, Emu::EmulatedDevice *d) {
        d->setMonitoringPayload(0, temperatureRecord(30, 31, 32, 33, Channel4));
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *emulated = rig.device(2);
    DemoDeviceController demo(m_registry.get(), rig.manager.get(), nullptr, false);
    demo.setDemoDevicesEnabled(true);
    Pxa::Device *demoAmp = demo.devices().front();
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(128);
    builder.setName(QStringLiteral("Demo Line"));
    const std::unique_ptr<Pxa::MockDevice> line = builder.build();
    rig.manager->addDevice(line.get());
    // The expected arrays below list the devices in this order, so the order of the ids is checked
    // first.
    QVERIFY(emulated->uniqueId() < demoAmp->uniqueId() && demoAmp->uniqueId() < line->uniqueId());
    // Only these two get a spy. The third device never delivers temperatures, so there is nothing
    // to wait for.
    QSignalSpy emulatedData(emulated, &Pxa::Device::receivedMonitoringData);
    QSignalSpy ampData(demoAmp, &Pxa::Device::receivedMonitoringData);

    makeWindow(rig.manager.get());
    const QString path = m_folder->filePath(QStringLiteral("demo.log"));
    enterPath(path);
    QTest::mouseClick(m_window->findChild<QPushButton *>("logButton"), Qt::LeftButton);
    QVERIFY(m_window->isLogging());
    // Logging asks every device, the demo ones too, for its monitoring data.
    QTRY_VERIFY_WITH_TIMEOUT(emulatedData.size() >= 1 && ampData.size() >= 1, 10000);
    m_clock->tick();
    // The demo devices go offline: the next record leaves them out.
    demo.setDemoDevicesEnabled(false);
    line->setOnline(false);
    m_clock->tick();

    auto entry = [](const Pxa::Device *device, const QJsonArray &temperatures, const QString &bits) {
        return QJsonObject{{"name", device->displayName()},
                           {"uniqueId", double(device->uniqueId())},
                           {"data", QJsonObject{{"temperatures", temperatures}, {"protected", bits}}}};
    };
    // What a device shows as long as no temperature has come in for it.
    const QJsonArray none{-1000, -1000, -1000, -1000};
    const QList<QJsonObject> written = records(path);
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(0).value("devices").toArray(),
             (QJsonArray{entry(emulated, none, "0000"), entry(demoAmp, none, "0000"), entry(line.get(), none, "0000")}));
    // The demo amplifier reports 42 degrees on each channel and no
    // protection; the ZOR device's monitoring has no temperatures.
    QCOMPARE(written.at(1).value("devices").toArray(),
             (QJsonArray{entry(emulated, {30, 31, 32, 33}, "1000"), entry(demoAmp, {42, 42, 42, 42}, "0000"),
                         entry(line.get(), none, "0000")}));
    // Only the name is compared here. Whether new data came between the two quick ticks is open,
    // so the temperatures are not predictable.
    QCOMPARE(written.at(2).value("devices").toArray().size(), 1);
    QCOMPARE(written.at(2).value("devices").toArray().at(0).toObject().value("name").toString(),
             emulated->displayName());
    QCOMPARE(demoAmp->displayName(), QStringLiteral("DEMO Amp"));
    QCOMPARE(line->displayName(), QStringLiteral("Demo Line"));
    QTest::mouseClick(m_window->findChild<QPushButton *>("logButton"), Qt::LeftButton);
    QVERIFY(!m_window->isLogging());
}

// The user's walk: the manager in demo mode finds an emulated amplifier and
// counts "2 device(s) (2 online)"; Devices > Open Device Logger, a path typed,
// LOG clicked. Every record names both devices, the DEMO Amp too, at once with
// no temperatures yet and, once their monitoring data came, with the highest
// temperatures of the interval.
void TestDeviceLogger::managerLogsEveryDeviceItCounts()
{
    // Stays in force until the end of the test, so it is declared before the emulator and the
    // manager.
    const LinkTimingGuard timing(Emu::EmulatedDeviceLink::quickTiming());
    Emu::UdpEmulator emulator;
    QVERIFY(emulator.runInOwnThread());
    const quint32 emulatedId = EmulatedManagerRig::FirstUid + 2;
    // Carries the result out of the lambda: a QVERIFY in there would leave only the lambda, not
    // the test. If addDevice() gives null, the flag stays false and the check below fails.
    bool added = false;
    emulator.run([&] {
        Emu::EmulatedDevice *d = emulator.addDevice(2, emulatedId);
        if (!d)
            return;
        const Pxa::DeviceData data = EmulatedManagerRig::amplifierData(2);
        d->setReadData(0x03, QByteArray(4, '\0'));
        // The QByteArray constructor copies the entry, so the payload does not depend on the local
        // data object, which ends with the lambda.
        d->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        d->setMonitoringPayload(0, temperatureRecord(30, 31, 32, 33, Channel4));
        added = true;
    });
    QVERIFY(added);
    ManagerServices services = loopbackManagerServices(m_registry.get(), emulator.port());
    // Demo mode supplies the second device of the "2 device(s)" awaited below; the emulator has
    // just one.
    services.demo = true;
    auto manager = std::make_unique<ZorManagerWindow>(services);
    manager->deviceManager()->ipExchanger()->setWatchlist(emulator.addresses());
    manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(manager.get()));
    auto *count = manager->findChild<QLabel *>(QStringLiteral("deviceCountLabel"));
    // Waiting for the full text covers both conditions, that the devices are found and that they
    // are online. Logging before that could miss a device in the first record.
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("2 device(s) (2 online)"), 30000);

    QMenu *devicesMenu = nullptr;
    for (QAction *action : manager->menuBar()->actions()) {
        // QAction::text() keeps the ampersand of the shortcut, so it is part of the comparison.
        if (action->text() == QStringLiteral("&Devices"))
            devicesMenu = action->menu();
    }
    QVERIFY(devicesMenu);
    QAction *openLogger = nullptr;
    for (QAction *action : devicesMenu->actions()) {
        if (action->text() == QStringLiteral("Open Device Logger"))
            openLogger = action;
    }
    QVERIFY(openLogger && openLogger->isVisible());
    // popup() returns at once, whereas exec() would block the test before it could click. The menu
    // must be on screen before the click, which goes to the middle of the entry's rectangle in
    // menu coordinates.
    devicesMenu->popup(manager->mapToGlobal(QPoint(60, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(devicesMenu));
    QTest::mouseClick(devicesMenu, Qt::LeftButton, Qt::NoModifier, devicesMenu->actionGeometry(openLogger).center());
    DeviceLoggingWindow *logger = manager->deviceLoggingWindow();
    QTRY_VERIFY(logger->isVisible());

    const QString path = m_folder->filePath(QStringLiteral("walk.log"));
    auto *edit = logger->findChild<QLineEdit *>("filePathEdit");
    // Same typing as in enterPath(), which cannot serve here because it works on m_window and this
    // window belongs to the manager.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, path);
    QCOMPARE(edit->text(), path);
    Pxa::Device *demoAmp = nullptr;
    Pxa::Device *emulated = nullptr;
    for (Pxa::Device *device : manager->deviceManager()->knownDevices()) {
        if (device->uniqueId() == emulatedId)
            emulated = device;
        else if (device->displayName() == QStringLiteral("DEMO Amp"))
            demoAmp = device;
    }
    QVERIFY(demoAmp && emulated);
    QSignalSpy demoData(demoAmp, &Pxa::Device::receivedMonitoringData);
    QSignalSpy emulatedData(emulated, &Pxa::Device::receivedMonitoringData);
    QTest::mouseClick(logger->findChild<QPushButton *>("logButton"), Qt::LeftButton);
    QVERIFY(logger->isLogging());
    SAVE_SCREENSHOT(logger, QStringLiteral("device_logger_manager_demo_mode"));

    auto entry = [](const QString &name, quint32 id, const QJsonArray &temperatures, const QString &bits) {
        return QJsonObject{{"name", name},
                           {"uniqueId", double(id)},
                           {"data", QJsonObject{{"temperatures", temperatures}, {"protected", bits}}}};
    };
    // Demo ids start at 0xFFFF0000, above the emulator's: the emulated
    // amplifier comes first.
    QVERIFY(demoAmp->uniqueId() >= 0xFFFF0000u);
    const QJsonArray none{-1000, -1000, -1000, -1000};
    QList<QJsonObject> written = records(path);
    // This window runs on real time, so exactly one record is expected only because the file is
    // read well within the first five seconds.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0).value("devices").toArray(),
             (QJsonArray{entry("Amp 2", emulatedId, none, "0000"),
                         entry("DEMO Amp", demoAmp->uniqueId(), none, "0000")}));

    // Logging asks both for their monitoring data; the record after it came
    // holds the demo amplifier's fixed 42 degrees and the emulated
    // amplifier's temperatures with channel 4 in protection.
    QTRY_VERIFY_WITH_TIMEOUT(!demoData.isEmpty() && !emulatedData.isEmpty(), 10000);
    // Counted after both devices have delivered, so the record awaited next is written later than
    // their first data. Three intervals of five seconds give it 15 seconds to appear.
    const int before = records(path).size();
    QTRY_VERIFY_WITH_TIMEOUT(records(path).size() > before, 3 * DeviceLogClock::IntervalMs);
    written = records(path);
    QCOMPARE(written.last().value("devices").toArray(),
             (QJsonArray{entry("Amp 2", emulatedId, {30, 31, 32, 33}, "1000"),
                         entry("DEMO Amp", demoAmp->uniqueId(), {42, 42, 42, 42}, "0000")}));

    logger->reject();
    QVERIFY(!logger->isLogging());
    manager->deviceManager()->onAboutToQuit();
}

// The two rows fail at different points: the first when the file is opened, the second only when
// bytes are written.
void TestDeviceLogger::unwritableFileIsReportedOnce_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("file cannot be made") << false;
    QTest::newRow("writes do not arrive") << true;
}

void TestDeviceLogger::unwritableFileIsReportedOnce()
{
    QFETCH(bool, diskFull);
    // /dev/full is a Linux device that opens normally and fails each write as if the disk were
    // full. Systems without it skip this row.
    if (diskFull && !QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    EmulatedManagerRig rig(m_registry.get(), 1);
    QVERIFY(rig.waitForDevices(1));
    AbstractSyncManager *manager = rig.manager->syncManager(rig.device(2));
    makeWindow(rig.manager.get());
    const QString folder = m_folder->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("temperatures.log"));
    enterPath(path);
    auto *log = m_window->findChild<QPushButton *>("logButton");
    // The path has to be valid at this point. A disabled button would ignore the click, and the
    // failure would never be reached.
    QVERIFY(log->isEnabled());
    // After the path was accepted, either the folder goes (the file cannot be
    // made) or the path turns into a device that takes no bytes (it opens,
    // but nothing written arrives).
    if (diskFull)
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    else
        QVERIFY(QDir(folder).removeRecursively());

    {
        // Capturing starts right before the click, so messages from the set-up are not counted.
        LogCapture capture;
        QTest::mouseClick(log, Qt::LeftButton);
        m_clock->tick();
        m_clock->tick();
        m_clock->tick();
        QStringList critical = capture.lines().filter(QRegularExpression("^critical: "));
        // The click and three ticks give four chances to report the error, yet one line is
        // expected: the first failure ends logging, and the stopped clock then keeps the ticks
        // silent.
        QCOMPARE(critical, QStringList{QStringLiteral("critical: Failed logging to ") + path});
    }
    QVERIFY(!log->isChecked());
    QVERIFY(!m_clock->isActive());
    QVERIFY(!m_window->findChild<QLabel *>("closeWarning")->isVisible());
    QVERIFY(m_window->findChild<QLineEdit *>("filePathEdit")->isEnabled());
    // QFile::exists() follows the link to /dev/full and gives true. In the other row the folder is
    // gone, and the failed start must not have made it again.
    QCOMPARE(QFile::exists(path), diskFull);
    // A start that fails must give back its demand for monitoring, or the device would go on being
    // asked for data.
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 0);
}

// Follows the monitoring demand of one device through start, repeated discovery and stop. The
// count must be 1 while logging and 0 otherwise: one demand too many would survive the stop and
// keep the device streaming.
void TestDeviceLogger::aDeviceFoundAgainKeepsItsOneDemand()
{
    EmulatedManagerRig rig(m_registry.get(), 1);
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    AbstractSyncManager *manager = rig.manager->syncManager(device);
    makeWindow(rig.manager.get());
    enterPath(m_folder->filePath(QStringLiteral("one.log")));
    auto *log = m_window->findChild<QPushButton *>("logButton");

    QTest::mouseClick(log, Qt::LeftButton);
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 1);
    // The manager reports a device found again (as it does for one that
    // returns on a serial port).
    emit rig.manager->deviceFound(device);
    emit rig.manager->deviceFound(device);
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 1);
    // The count is the manager's side; this checks that the request reached the device too. It
    // takes time to get there, so the test polls until the period is above 0.
    QTRY_VERIFY(rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) { return d->monitoringPeriodMs(); }) > 0);

    QTest::mouseClick(log, Qt::LeftButton);
    QVERIFY(!log->isChecked());
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 0);
    // With the last demand gone, the device is told to stop streaming, which shows as a period of
    // 0.
    QTRY_COMPARE(rig.readEmulated<int>(2, [](Emu::EmulatedDevice *d) { return d->monitoringPeriodMs(); }), 0);
    // Found while idle: no demand until logging starts again.
    emit rig.manager->deviceFound(device);
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 0);
}

void TestDeviceLogger::closingStopsLogging()
{
    EmulatedManagerRig rig(m_registry.get(), 1);
    QVERIFY(rig.waitForDevices(1));
    AbstractSyncManager *manager = rig.manager->syncManager(rig.device(2));
    makeWindow(rig.manager.get());
    const QString path = m_folder->filePath(QStringLiteral("closing.log"));
    enterPath(path);
    auto *log = m_window->findChild<QPushButton *>("logButton");
    QTest::mouseClick(log, Qt::LeftButton);
    QVERIFY(m_window->isLogging());

    QTest::mouseClick(m_window->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->isLogging());
    QVERIFY(!log->isChecked());
    QCOMPARE(manager->demandCount(AbstractSyncManager::Monitoring), 0);
    // The clock was stopped by closing, so this tick moves the time without a signal. The file
    // keeps the one record written at the click.
    m_clock->tick();
    QCOMPARE(records(path).size(), 1);
    // The next start refuses the file it wrote.
    QVERIFY(!log->isEnabled());
}

void TestDeviceLogger::proposedPath_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("free name") << "temps.log" << QStringList() << "temps.log";
    QTest::newRow("number dropped") << "temps_3.log" << QStringList() << "temps.log";
    // Numbering starts again from the bare name instead of counting on from the stored 3:
    // temps.log and temps_1.log are taken, so temps_2.log is the first free one.
    QTest::newRow("taken: first free number") << "temps_3.log" << QStringList{"temps.log", "temps_1.log"}
                                              << "temps_2.log";
    // The base name is "run" and the extension ".log"; the ".2" between them is lost. As run.log
    // exists, the result is run_1.log.
    QTest::newRow("name up to the first dot") << "run.2.log" << QStringList{"run.log"} << "run_1.log";
    // Only an underscore followed by digits counts as a number to drop.
    QTest::newRow("underscore without number stays") << "temps_.log" << QStringList() << "temps_.log";
}

void TestDeviceLogger::proposedPath()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, existing);
    QFETCH(QString, proposed);
    QDir folder(m_folder->path());
    for (const QString &name : existing) {
        // Opening for writing is enough to create the empty file, and the destructor closes it at
        // the end of each round.
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Must be stored before the window is made, as the field is expected to show the proposal
    // right after construction.
    QSettings().setValue("deviceLogPath", folder.filePath(stored));
    QCOMPARE(DeviceLoggingWindow::defaultLogFilePath(), folder.filePath(proposed));
    makeWindow(nullptr);
    QCOMPARE(m_window->findChild<QLineEdit *>("filePathEdit")->text(), folder.filePath(proposed));
    QVERIFY(m_window->findChild<QPushButton *>("logButton")->isEnabled());
}

void TestDeviceLogger::pathsThatAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("new file") << "new.log" << true;
    QTest::newRow("existing file") << "existing.log" << false;
    QTest::newRow("missing folder") << "missing/new.log" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDeviceLogger::pathsThatAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, acceptable);
    QFile existing(m_folder->filePath(QStringLiteral("existing.log")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    makeWindow(nullptr);
    // filePath() with an empty name would give the folder itself, so the empty row passes an empty
    // string instead.
    enterPath(name.isEmpty() ? QString() : m_folder->filePath(name));
    auto *edit = m_window->findChild<QLineEdit *>("filePathEdit");
    QCOMPARE(m_window->findChild<QPushButton *>("logButton")->isEnabled(), acceptable);
    // acceptableInput is QLineEdit's own verdict on its text. It has to agree with the button, so
    // that the field and the button never tell the user different things.
    QCOMPARE(edit->property("acceptableInput").toBool(), acceptable);
    if (!acceptable && name == QLatin1String("existing.log"))
        SAVE_SCREENSHOT(m_window.get(), QStringLiteral("device_logger_existing_file"));
}

void TestDeviceLogger::browseAsksForTheLogFile()
{
    EmulatedManagerRig rig(m_registry.get(), 1);
    makeWindow(rig.manager.get());
    const QString proposed = m_folder->filePath(QStringLiteral("proposed.log"));
    enterPath(proposed);
    // Takes the place of the real file dialog, which would block the test. It notes each request
    // and replies with fileAnswer.
    RecordingPrompterGuard prompter;
    RecordingPrompter *recorder = prompter.operator->();
    auto *edit = m_window->findChild<QLineEdit *>("filePathEdit");
    auto *browse = m_window->findChild<QPushButton *>("browseButton");

    // Cancelled: the path stays.
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(recorder->fileDialogs.size(), 1);
    QVERIFY(recorder->fileDialogs[0].save);
    QCOMPARE(recorder->fileDialogs[0].caption, QStringLiteral("Log to..."));
    // The dialog opens at the path now in the field, not at the stored one.
    QCOMPARE(recorder->fileDialogs[0].directory, proposed);
    QCOMPARE(recorder->fileDialogs[0].filter, QStringLiteral("*.log"));
    QCOMPARE(edit->text(), proposed);

    // Chosen: the path replaces the text and decides the log button.
    const QString chosen = m_folder->filePath(QStringLiteral("chosen.log"));
    recorder->fileAnswer = chosen;
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), chosen);
    // The chosen file does not exist yet and its folder does, so the path passes the same check as
    // a typed one.
    QVERIFY(m_window->findChild<QPushButton *>("logButton")->isEnabled());
}

// The moc file included below is needed because the Q_OBJECT class is declared in this source file
// and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestDeviceLogger)
#include "tst_devicelogger.moc"
