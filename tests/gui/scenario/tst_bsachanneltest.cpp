// The channel test of a beam-steering array driven as a user would, against
// an emulated device on loopback: one command per selection, a scan that
// never has two commands outstanding, the firmware's refusal, and the end
// command on every way out.

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxl/core/metatypes.h"
#include "scenario/sync/bsachanneltestdialog.h"
#include "support/beamfakelibrary.h"
#include "support/beamscenariofixture.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/fakemappeddevice.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

// Decimal 18, compared with the first byte of a recorded command.
constexpr int ChannelTestType = 0x12;

// The type-18 commands the emulated device took: (component, payload).
QList<QPair<int, QByteArray>> channelCommands(const Emu::EmulatedDevice *emulated)
{
    QList<QPair<int, QByteArray>> out;
    for (const QByteArray &command : emulated->commands()) {
        // The component is byte 10 and the payload starts at byte 12, so a shorter command is
        // skipped before those offsets are read. A command of exactly 12 bytes gives an empty
        // payload. The casts to quint8 matter where char is signed: without them component 255
        // would come out as -1.
        if (command.size() >= 12 && quint8(command.at(0)) == ChannelTestType)
            out.append({quint8(command.at(10)), command.mid(12)});
    }
    return out;
}

// Builds the four payload bytes the tests expect: two zeros, then a and b. The length is passed
// explicitly because a plain C string would end at its first zero byte. For example (0, 2) gives
// 00 00 00 02, and (255, 255) gives 00 00 FF FF.
QByteArray channelPayload(int a, int b)
{
    return QByteArray::fromRawData("\0\0", 2) + QByteArray(1, char(a)) + QByteArray(1, char(b));
}

// An end command is recognised by its payload 00 00 FF FF alone; the component is not compared.
int endCommandsIn(const QList<QPair<int, QByteArray>> &commands)
{
    int n = 0;
    for (const auto &c : commands)
        n += c.second == channelPayload(255, 255) ? 1 : 0;
    return n;
}

// The beam test library with modules of four channels, channel k driving
// element k; the first three elements have names.
class ChannelTestLibrary : public HalcyraTest::BeamFakeLibrary
{
public:
    std::vector<Pxl::SpeakerComponentDescription::DspDefinition>
    componentDspDefinitions(const QString &type) const override
    {
        // The base class supplies the definitions and only the routes are overwritten, so channel
        // and element numbers agree and a list row can be compared directly with the element
        // number in a payload.
        auto settings = BeamFakeLibrary::componentDspDefinitions(type);
        for (auto &setting : settings) {
            for (int i = 0; i < int(setting.channels.size()); ++i)
                setting.channels[size_t(i)].route = i;
        }
        return settings;
    }
    // Only three names for four channels, so the last row has to show the dialog's substitute
    // label, "EL 3".
    QStringList componentElementNames(const QString &type) const override
    {
        if (type == QLatin1String("BS.mod"))
            return {QStringLiteral("LF 0"), QStringLiteral("LF 1"), QStringLiteral("HF")};
        return {};
    }
};

// An emulated array behind a mapped device bound to it, whose scenario
// object is a beam-steering system of one module with four channels.
struct ChannelTestRig
{
    // Each failed step returns early with ready still false and the dialog possibly null. QVERIFY
    // leaves only the function it stands in, so a failure here could not stop the test; every test
    // therefore checks ready before touching the rig.
    explicit ChannelTestRig(const std::function<void(Emu::EmulatedDevice &)> &faults = {},
                            const Pxa::LinkTiming &timing = Emu::EmulatedDeviceLink::quickTiming())
        : link(0xBEA50001u, timing), scenario(&library, {QStringLiteral("BS.top"), QStringLiteral("BS.mod")})
    {
        if (!scenario.isReady())
            return;
        // The faults are set before the link starts, so the emulated device has them from the
        // first exchange.
        if (faults)
            faults(*link.emulated);
        if (!link.start())
            return;
        Pxa::DeviceData data = device(0x1F, "1.2.0.0");
        // The markup in the name is deliberate: the window title must show it literally.
        data.setName(QStringLiteral("Array <b>1</b>"));
        if (!link.initDevice(data, 1))
            return;
        mapped = std::make_unique<FakeMappedDevice>(scenario.system);
        mapped->bindDevice(link.device);
        dialog = std::make_unique<BsaChannelTestDialog>();
        ready = true;
    }
    // This body runs before any member is destroyed, so the dialog goes while the mapped device,
    // the scenario and the link still exist.
    ~ChannelTestRig() { dialog.reset(); }

    QListView *list() const { return dialog->findChild<QListView *>(QStringLiteral("channelList")); }
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(QLatin1String(name)); }
    // The click goes to the viewport because visualRect gives viewport coordinates.
    void clickRow(int row) const
    {
        QListView *view = list();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // Runs the event loop until no command is underway and the dialog is enabled again, and
    // returns false if that takes longer than ms. With an offline device the dialog stays
    // disabled, so this would time out.
    bool idle(int ms = 5000) const
    {
        return QTest::qWaitFor([this] { return !dialog->isCommandUnderway() && dialog->isEnabled(); }, ms);
    }

    Emu::EmulatedDeviceLink link;
    // Must stay ahead of scenario, which is constructed with its address; members are initialised
    // in the order declared.
    ChannelTestLibrary library;
    BeamScenarioFixture scenario;
    std::unique_ptr<FakeMappedDevice> mapped;
    std::unique_ptr<BsaChannelTestDialog> dialog;
    bool ready = false;
};

} // namespace

// Each test function, and each data row, builds its own rig, so the recorded commands always count
// from zero.
class TestBsaChannelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachSelectionSendsOneCommand();
    void scanWaitsForEachAnswerAndWraps();
    void refusalShowsFirmwareTextAndStopsScan();
    void everyWayOutEndsTheTestOnce_data();
    void everyWayOutEndsTheTestOnce();
    void offlineDeviceGetsNothing();
};

void TestBsaChannelTest::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestBsaChannelTest"));
    Pxl::registerMetaTypes();
}

void TestBsaChannelTest::eachSelectionSendsOneCommand()
{
    ChannelTestRig rig;
    QVERIFY(rig.ready);
    rig.dialog->showForDevice(rig.mapped.get());
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("Test Channels on \"Array <b>1</b>\""));
    QCOMPARE(rig.list()->model()->rowCount(), 4);
    QCOMPARE(rig.list()->model()->index(2, 0).data().toString(), QStringLiteral("HF (Cmpt 1 - BS.mod)"));
    QCOMPARE(rig.list()->model()->index(3, 0).data().toString(), QStringLiteral("EL 3 (Cmpt 1 - BS.mod)"));
    QVERIFY(rig.dialog->isEnabled());

    rig.clickRow(2);
    QVERIFY(!rig.dialog->isEnabled()); // covered while the command runs
    QVERIFY(rig.idle());
    rig.clickRow(2); // the same row again: no selection change, nothing sent
    // No wait is needed before this click, since the repeated one started no command. Had it sent
    // one, three commands would be recorded instead of two.
    rig.clickRow(0);
    QVERIFY(rig.idle());
    QTRY_COMPARE(channelCommands(rig.link.emulated).size(), 2);
    const auto commands = channelCommands(rig.link.emulated);
    QCOMPARE(commands.at(0).first, 255);
    QCOMPARE(commands.at(0).second, channelPayload(0, 2));
    QCOMPARE(commands.at(1).first, 255);
    QCOMPARE(commands.at(1).second, channelPayload(0, 0));
    SAVE_SCREENSHOT(rig.dialog.get(), QStringLiteral("bsachanneltest_selected"));
}

void TestBsaChannelTest::scanWaitsForEachAnswerAndWraps()
{
    // The device answers 300 ms late while the scan ticks every 100 ms.
    Pxa::LinkTiming patient = Emu::EmulatedDeviceLink::quickTiming();
    // The limit for one attempt lies well above the 300 ms delay, so a late answer is not taken
    // for a missing one, which could put repeated commands into the sequence checked below.
    patient.v2AttemptTimeoutMs = 2000;
    ChannelTestRig rig([](Emu::EmulatedDevice &d) { d.faults().delayMs = 300; }, patient);
    QVERIFY(rig.ready);
    rig.dialog->showForDevice(rig.mapped.get());
    auto *interval = rig.dialog->findChild<QDoubleSpinBox *>(QStringLiteral("autoScanItvBox"));
    interval->setFocus();
    // Selecting the old text lets the typed digits replace it, and Tab then ends the edit by
    // moving the focus away.
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("0.1"));
    QTest::keyClick(interval, Qt::Key_Tab);
    QCOMPARE(interval->value(), 0.1);

    int outstandingMax = 0;
    QMetaObject::Connection watch = connect(rig.link.emulated, &Emu::EmulatedDevice::commandReceived, this, [&] {
        // A command arrives; the dialog must still know at most this one.
        outstandingMax = qMax(outstandingMax, rig.dialog->isCommandUnderway() ? 1 : 0);
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(rig.button("autoScanButton"), Qt::LeftButton);
    // Six commands are the four channels plus two more, enough to see the wrap: 0, 1, 2, 3, 0, 1.
    QTRY_VERIFY_WITH_TIMEOUT(channelCommands(rig.link.emulated).size() >= 6, 10000);
    // Read before the screenshot, so that saving it does not count towards the scan time.
    const qint64 elapsed = clock.elapsed();
    SAVE_SCREENSHOT(rig.dialog.get(), QStringLiteral("bsachanneltest_scanning"));
    // Between two answers the dialog is usable and the scan can be stopped.
    QTRY_VERIFY(rig.dialog->isEnabled());
    QTest::mouseClick(rig.button("autoScanButton"), Qt::LeftButton);
    QVERIFY(!rig.button("autoScanButton")->isChecked());
    // The lambda refers to locals of this function, so it is disconnected before they go out of
    // scope.
    disconnect(watch);
    QVERIFY(rig.idle());

    const auto commands = channelCommands(rig.link.emulated);
    // Every channel in order from the first, wrapping after the last.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(commands.at(i).second, channelPayload(0, i % 4));
    // Six commands answered 300 ms late each, the next one a 100 ms interval
    // after each answer, take at least 5 x 400 ms; ticks that did not wait
    // would have sent them every 100 ms.
    QVERIFY2(elapsed >= 2000, qPrintable(QString::number(elapsed)));
    QVERIFY(outstandingMax <= 1);
}

void TestBsaChannelTest::refusalShowsFirmwareTextAndStopsScan()
{
    ChannelTestRig rig([](Emu::EmulatedDevice &d) {
        d.faults().errorCode = 1;
        d.faults().errorCount = -1;
    });
    QVERIFY(rig.ready);
    rig.dialog->showForDevice(rig.mapped.get());
    // Starting the scan sends the first channel's command, which is the one refused.
    QTest::mouseClick(rig.button("autoScanButton"), Qt::LeftButton);
    auto *error = rig.dialog->findChild<QLabel *>(QStringLiteral("errorLabel"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Channel Test command was rejected by device. It seems that the device "
                                           "firmware has no support for Channel Test."));
    // A refusal also releases the scan button and clears the selection, so no row looks active.
    QVERIFY(!rig.button("autoScanButton")->isChecked());
    QVERIFY(!rig.list()->selectionModel()->hasSelection());
    QVERIFY(rig.idle());
    SAVE_SCREENSHOT(rig.dialog.get(), QStringLiteral("bsachanneltest_refused"));
    // The scan stopped: nothing more is sent.
    QTest::qWait(0);
    // End commands would be counted here too, so the refused command is the only one recorded.
    QCOMPARE(channelCommands(rig.link.emulated).size(), 1);
}

void TestBsaChannelTest::everyWayOutEndsTheTestOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("leave") << "leave";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close") << "close";
    // This value matches none of the named branches in the test and falls to the last one, which
    // destroys the parent widget.
    QTest::newRow("owner destroyed") << "owner";
}

void TestBsaChannelTest::everyWayOutEndsTheTestOnce()
{
    QFETCH(QString, way);
    ChannelTestRig rig;
    QVERIFY(rig.ready);
    auto owner = std::make_unique<QWidget>();
    // The parent owns this dialog, so it can be destroyed through it; the rig's own dialog is
    // never shown here.
    auto *dialog = new BsaChannelTestDialog(owner.get());
    dialog->showForDevice(rig.mapped.get());
    auto *list = dialog->findChild<QListView *>(QStringLiteral("channelList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    QTRY_COMPARE(channelCommands(rig.link.emulated).size(), 1);
    // A disabled dialog ignores clicks and keys, so the way out is tried only once the first
    // command is finished.
    QTRY_VERIFY(dialog->isEnabled());

    if (way == QLatin1String("leave"))
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("leaveButton")), Qt::LeftButton);
    else if (way == QLatin1String("escape"))
        QTest::keyClick(list, Qt::Key_Escape);
    else if (way == QLatin1String("close"))
        dialog->close();
    else
        owner.reset();
    QTRY_COMPARE(endCommandsIn(channelCommands(rig.link.emulated)), 1);
    // Without the owner the dialog is already deleted and the pointer must not be used.
    if (owner) {
        QVERIFY(dialog->isHidden());
        QVERIFY(!dialog->device());
        // Closing again, now without a device, sends nothing more.
        dialog->close();
    }
    // Leaves time for a second end command to show up. The final total of two is the selection
    // plus one end command.
    QTest::qWait(200);
    QCOMPARE(endCommandsIn(channelCommands(rig.link.emulated)), 1);
    QCOMPARE(channelCommands(rig.link.emulated).size(), 2);
}

void TestBsaChannelTest::offlineDeviceGetsNothing()
{
    ChannelTestRig rig;
    QVERIFY(rig.ready);
    rig.dialog->showForDevice(rig.mapped.get());
    QTest::mouseClick(rig.button("autoScanButton"), Qt::LeftButton);
    QTRY_COMPARE(channelCommands(rig.link.emulated).size(), 1);
    QVERIFY(rig.idle());
    // Stops the scan before the device goes offline, so a later tick cannot add to the count.
    QTest::mouseClick(rig.button("autoScanButton"), Qt::LeftButton);
    // The device and its mapped counterpart hold separate states, so both are changed. The dialog
    // must be disabled as soon as setState returns, as the check does not wait.
    rig.link.device->setOnline(false);
    rig.mapped->setState(Pxl::Orv::Offline);
    QVERIFY(!rig.dialog->isEnabled());
    SAVE_SCREENSHOT(rig.dialog.get(), QStringLiteral("bsachanneltest_offline"));
    rig.dialog->close();
    QVERIFY(rig.dialog->isHidden());
    QVERIFY(!rig.dialog->device());
    QTest::qWait(200);
    // Still only the scan's first command: closing while offline sends no end command, where an
    // online close would have made it two.
    QCOMPARE(channelCommands(rig.link.emulated).size(), 1);
}

HALCYRA_WIDGET_TEST_MAIN(TestBsaChannelTest)
#include "tst_bsachanneltest.moc"
