/*
 * Checks that the manager window gives amplifiers working controller windows, by clicking and
 * typing in real widgets and then reading the result from the device's live preset or from the
 * datagrams an emulator received. The registry and the silent port are made once and shared; the
 * manager window and the demo devices are made anew by each test and taken down in cleanup(). A
 * test assigns m_window first, since the helpers that add devices and open controllers go through
 * it. Device answers arrive through the event loop, so a check on a value that is still travelling
 * waits with a QTRY macro.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QWizard>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include "common/utils/uiscaler.h"
#include "common/inputs/fancyslider.h"
#include "controller/actions/actionmanager.h"
#include "controller/channeltab/tablogicalchannel.h"
#include "controller/cusconn/pcglassoverlay.h"
#include "controller/dashboard/tabmain.h"
#include "controller/strip/logicalchannelcontrol.h"
#include "controller/demodevices/mockdevicedialog.h"
#include "controller/inputsettings/inputsettingsdialog.h"
#include "controller/outputs/outputsettingsdialog.h"
#include "controller/toolbar/toolbar.h"
#include "controller/status/statuswidget.h"
#include "controller/window/controllerwindow.h"
#include "controller/finder/xoverpresetfinderdevice.h"
#include "controller/wizard/addchannelwizarddirect.h"
#include "controller/wizard/wizardpagerouting.h"
#include "controller/window/klconwindowfactory.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/amp2rigs.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/managerwindowrig.h"
#include "support/recordingprompter.h"
#include "pxa/request/submitpresetrequest.h"
#include "support/requestoutcome.h"
#include "support/xoverpresetfixture.h"
#include "support/screenshots.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

namespace ManagerControllerTest {

using TarnixCon::ControllerWindow;

namespace {

// Base for the unique ids of emulated devices. Device number 2 registers as FirstUid + 2 =
// 0xD2000002, so the id ends in the device's number.
constexpr quint32 FirstUid = 0xD2000000u;

// Four channels, each on an output of its own.
void fourChannels(Pxa::DPreset &p)
{
    // Indexes count from 0 here but from 1 in the tab captions: index 3, "Fill", shows up as "4:
    // Fill".
    const QStringList names{"Main L", "Main R", "Sub", "Fill"};
    for (int n = 0; n < 4; ++n) {
        p.setValue(Pxa::inputAddress(n).child(QStringLiteral("name")), names.at(n));
        // Output n is fed by input n, so all four outputs are taken afterwards. A test that needs
        // free outputs has to overwrite this reference after calling fourChannels().
        p.setValue(Pxl::outputAddr(n).child(QStringLiteral("input-ref")), n);
        p.setValue(Pxl::outputAddr(n).child(QStringLiteral("speaker-component-channel-id")), 0);
    }
}


// The channel counts from 0, so gainOf(3) is the gain of the channel that the tabs number 4.
const Pxa::TIAddr gainOf(int channel)
{
    return Pxa::inputAddress(channel).child(QStringLiteral("gain"));
}

// Opens the tab bar's menu of the tab at the position, as a right click does,
// and triggers the entry with the text.
bool triggerTabMenuEntry(QTabBar *tabBar, int tab, const QString &text)
{
    // Queued before the event is sent because the menu runs its own event loop inside sendEvent()
    // below: code after that call runs only once the menu is closed. The timer fires in the menu's
    // loop, picks the entry and leaves the outcome in found.
    bool found = false;
    QTimer::singleShot(0, tabBar, [&found, text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            // A disabled entry counts as missing. Return on it would trigger nothing, and the
            // caller would look for an effect that cannot come.
            if (action->text() == text && action->isEnabled()) {
                found = true;
                // Return triggers the menu's active action, so the entry is made active first.
                // Triggering also closes the menu, which lets sendEvent() return.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Reached when no enabled entry has the text. The menu must be closed here, or its loop
        // would keep sendEvent() from returning and the test would hang.
        menu->close();
    });
    const QPoint position = tabBar->tabRect(tab).center();
    // The event carries the point twice: in the bar's coordinates, which tell the tab that was
    // hit, and in screen coordinates, where a menu can be placed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, tabBar->mapToGlobal(position));
    QApplication::sendEvent(tabBar, &event);
    return found;
}

// Clicks the entry of a finder list with the label, as a user would.
bool clickEntry(QListView *list, const QString &label)
{
    const QAbstractItemModel *model = list->model();
    // A list view can show one branch of a tree model, so rows are counted and fetched below the
    // list's root index and not at the top of the model.
    for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, list->rootIndex());
        if (index.data(Pxl::XoverPresetListModel::LabelRole).toString() == label) {
            // Scrolled to first, because visualRect() of a row outside the visible part lies
            // outside the viewport and the click would miss it. The click goes to the viewport,
            // the widget in which an item view receives its mouse events.
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return true;
        }
    }
    return false;
}

// Opens the toolbar's preset menu and clicks the entry.
void clickMenuAction(QPushButton *button, QAction *action)
{
    QMenu *menu = button->menu();
    // A failed check in a helper returns from the helper only. The test is marked as failed, but
    // the caller goes on with its next line.
    QVERIFY(menu);
    // popup() returns at once, unlike exec(), so the mouse events can be sent from this function
    // without a timer.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QRect geometry = menu->actionGeometry(action);
    // The move highlights the entry before the click, as a real pointer does. The geometry is
    // valid only once the menu is laid out, hence the wait for its exposure above.
    QTest::mouseMove(menu, geometry.center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, geometry.center());
    QTRY_VERIFY(!menu->isVisible());
}

// Replaces the text of a line edit and commits it. keyClicks() inserts at the cursor, so the old
// text is selected first and the first key overwrites it; Return then brings the signal that
// editing is finished, which typing alone does not send.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// The controller windows that the manager window opens through its own window
// factory, as the program does: over demo and emulated amplifiers.
class TestManagerController : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase() runs once, init() and cleanup() run around each test slot. cleanup() runs
    // after a failed test too, so it must cope with a window that was never made.
    void initTestCase();
    void init();
    void cleanup();

    void windowHasItsOwnFactory();
    void opensTheControllerOfADemoAmplifier();
    void opensTheControllerOfAnEmulatedAmplifier();
    void closingHidesAndReopeningShowsTheSameWindow();
    void offlineDeviceCoversTheWindowUntilItReturns();
    void channelEditsAndActionsReachTheDevice();
    void settingsDialogsOpenThroughTheFactory();
    void userPresetsAndPresetFilesThroughTheToolbar();
    void channelsLoadedFromFilesFollowTheCurrentTab();
    void channelAddedWithTheWizard();
    void speakerPresetChangeOpensTheWizard();

private:
    std::unique_ptr<ZorManagerWindow> makeWindow(quint16 devicePort = 0);
    // The pointer is for use only: the device is owned by m_devices and ends in cleanup().
    Pxa::MockDevice *addDevice(quint16 type, const QString &name);
    // A demo second-generation amplifier that runs fourChannels.
    Pxa::MockDevice *addAmplifier(const QString &name);
    // The index is a ManagerDeviceEntry constant such as Controller. openController() tests the
    // result for null before using it.
    QAction *action(const Pxa::Device *device, int index) const;
    // Opens the device's controller window through its entry in the device table.
    ControllerWindow *openController(const Pxa::Device *device);
    // The controller window of a demo amplifier that holds one speaker
    // preset and uses it on two channels, with two outputs free.
    ControllerWindow *openAmplifierWithSpeakerPreset();

    // Declared first and so destroyed last, since the windows and the demo devices are built on
    // it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Owns the demo devices, while the device manager of m_window works with plain pointers to
    // them. The vector may grow during a test: that moves the unique_ptrs, not the devices, so
    // pointers handed out earlier stay valid.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    // Windows made without an emulator use this socket's port as their device port, so it is kept
    // for the whole run.
    std::unique_ptr<QUdpSocket> m_silentPort;
};

void TestManagerController::initTestCase()
{
    // Set before the first window exists, because Qt derives its default settings and standard
    // paths from the application name.
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    // A failure here makes Qt Test skip all test slots, so they can rely on the registry and the
    // port.
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerController::init()
{
    // The scale factor is shared by all windows and would carry over from one test to the next.
    // Setting it each time keeps widget sizes and screenshots comparable.
    PxaGui::UiScaler::setScaleFactor(1.0);
}

void TestManagerController::cleanup()
{
    // The order matters: the device manager is told to stop while its devices still exist, then
    // the window goes, and the devices it pointed to go last. The test with the emulated amplifier
    // has made this call itself already, so here it is made a second time.
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    m_devices.clear();
}

std::unique_ptr<ZorManagerWindow> TestManagerController::makeWindow(quint16 devicePort)
{
    // A port of 0, the default, means that no emulator is used, and the silent port takes its
    // place.
    return std::make_unique<ZorManagerWindow>(
        loopbackManagerServices(m_registry.get(), devicePort ? devicePort : m_silentPort->localPort()));
}

// Needs m_window, because the device goes straight into that window's device manager.
Pxa::MockDevice *TestManagerController::addDevice(quint16 type, const QString &name)
{
    return addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, type, name);
}

Pxa::MockDevice *TestManagerController::addAmplifier(const QString &name)
{
    // Built by hand and not through addDevice(), because the delay and the live preset have to be
    // set before the device manager sees the amplifier. Its first reading then finds the four
    // channels already there.
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 2, 0, 0);
    builder.setVendorId(1);
    builder.setName(name);
    m_devices.push_back(builder.build());
    // The cast is unchecked and relies on the builder making an Amp2MockDevice for type 176.
    // Whoever changes the type id has to look at this line as well.
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(m_devices.back().get());
    amp->setResponseDelay(1);
    amp->setLivePreset(*shapedAmp2Preset(*m_registry, fourChannels));
    // The device manager gets a plain pointer; ownership stays with m_devices.
    m_window->deviceManager()->addDevice(amp);
    return amp;
}

QAction *TestManagerController::action(const Pxa::Device *device, int index) const
{
    return m_window->deviceOverviewModel()->actionOf(device, index);
}

// Returns null when the entry has no such action, when the action is not enabled within 10
// seconds, or when the window is not a ControllerWindow. The action stays checked while the window
// is open, so this is meant for a window that is closed or not made yet.
ControllerWindow *TestManagerController::openController(const Pxa::Device *device)
{
    QAction *toggle = action(device, ManagerDeviceEntry::Controller);
    // A device that was just added does not offer its controller at once, so the action is waited
    // for before it is triggered.
    if (!toggle || !QTest::qWaitFor([toggle] { return toggle->isEnabled(); }, 10000))
        return nullptr;
    toggle->trigger();
    return qobject_cast<ControllerWindow *>(m_window->controllerWindow(device));
}

void TestManagerController::windowHasItsOwnFactory()
{
    m_window = makeWindow();
    auto *factory = dynamic_cast<KlConWindowFactory *>(m_window->windowFactory());
    QVERIFY(factory);
    // The parent also decides the lifetime: as a QObject child, the factory is deleted with the
    // manager window.
    QCOMPARE(factory->parent(), m_window.get());
    // Every controller window gets the manager's style sheet.
    QCOMPARE(factory->styleSheet(), m_window->styleSheet());
    // Two empty style sheets would pass the comparison above as well, so the sheet must also hold
    // something.
    QVERIFY(!factory->styleSheet().isEmpty());

    // Only the DSP amplifier offers a controller.
    Pxa::MockDevice *amp = addDevice(176, QStringLiteral("Amp A"));
    Pxa::MockDevice *beam = addDevice(273, QStringLiteral("Beam B"));
    // The amplifier's action is waited for before the other device is checked. Asked straight
    // away, a disabled action could just as well mean that the table had not caught up yet.
    QTRY_VERIFY(action(amp, ManagerDeviceEntry::Controller)->isEnabled());
    QVERIFY(!action(beam, ManagerDeviceEntry::Controller)->isEnabled());

    // The Help menu's entry shows the factory's demo-device dialog.
    QAction *entry = nullptr;
    // Menu and entry are found by their visible texts, and the title includes the & that marks its
    // shortcut key. With other wording, entry stays null and the check below fails.
    for (QAction *menu : m_window->menuBar()->actions()) {
        if (menu->text() == QStringLiteral("&Help")) {
            for (QAction *a : menu->menu()->actions()) {
                if (a->text() == QStringLiteral("Show Virtual Device Manager"))
                    entry = a;
            }
        }
    }
    QVERIFY(entry);
    entry->trigger();
    QVERIFY(factory->demoDeviceDialog()->isVisible());
    QCOMPARE(factory->demoDeviceDialog()->parentWidget(), m_window.get());
}

void TestManagerController::opensTheControllerOfADemoAmplifier()
{
    m_window = makeWindow();
    m_window->show();
    Pxa::MockDevice *amp = addAmplifier(QStringLiteral("Amp A"));
    ControllerWindow *controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(controller->isVisible());
    QVERIFY(action(amp, ManagerDeviceEntry::Controller)->isChecked());
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    // The overlay covers the window until the device's settings have arrived. Its disappearance is
    // the sign that the contents can be examined.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    QVERIFY(controller->windowTitle().startsWith(QStringLiteral("Amp A")));
    QCOMPARE(controller->windowTitle(), m_window->windowFactory()->windowTitle(amp));
    QTabWidget *tabs = controller->tabWidget();
    // Five tabs are the dashboard and four channels. With the dashboard at index 0, a tab's index
    // equals the channel number in its caption, and the input index is one less: tab 4 is "4:
    // Fill" on input 3.
    QTRY_COMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Dashboard"));
    QCOMPARE(tabs->tabText(4), QStringLiteral("4: Fill"));
    SAVE_SCREENSHOT(controller->statusWidget(), QStringLiteral("controllerwindow_statuswidget"));
    // The third channel's tab.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(3).center());
    QCOMPARE(tabs->currentIndex(), 3);
    QVERIFY(tabs->currentWidget()->isVisible());
    SAVE_SCREENSHOT(controller, QStringLiteral("controllerwindow_channeltab"));
}

void TestManagerController::opensTheControllerOfAnEmulatedAmplifier()
{
    // Held in a local to the end of the test, so the quick link timing is in force for the whole
    // exchange with the emulator.
    const LinkTimingGuard timing(Emu::EmulatedDeviceLink::quickTiming());
    Emu::UdpEmulator emu;
    // The emulator answers from its own thread while the test waits in the event loop. Its devices
    // are therefore touched only inside emu.run().
    QVERIFY(emu.runInOwnThread());
    // Converted before the call into the emulator, so the registry is not used from there.
    const QByteArray image =
        m_registry->binaryConverter()->binaryFromPreset(*shapedAmp2Preset(*m_registry, fourChannels));
    emu.run([&] {
        Emu::EmulatedDevice *d = emu.addDevice(2, FirstUid + 2);
        // Leaves only the lambda when it fails; the test function carries on after run().
        QVERIFY(d);
        Pxa::DeviceData data = ::device(176, "1.2.0.0");
        data.setName(QStringLiteral("Amp E"));
        // The answer is two zero bytes followed by one device entry. The name must be set before
        // this line, because QByteArray copies the entry's bytes as they are now; that copy also
        // lets data end with the lambda.
        d->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        d->setReadData(0x03, QByteArray(4, '\0'));
        d->setReadData(0x06, image);
    });
    m_window = makeWindow(emu.port());
    // Tells the link which addresses to ask. Without the emulator's addresses, the row waited for
    // below would have no device to come from.
    m_window->deviceManager()->ipExchanger()->setWatchlist(emu.addresses());
    m_window->show();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->deviceOverviewModel()->rowCount(), 1, 30000);
    // Unlike the demo amplifiers, this device was found by the device manager itself, so the test
    // neither made it nor puts it into m_devices.
    Pxa::Device *amp = m_window->deviceOverviewModel()->deviceAt(0);
    QVERIFY(amp);
    ControllerWindow *controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    // The device's preset read over the link fills the window.
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(controller->tabWidget()->count(), 5, 10000);
    QVERIFY(controller->windowTitle().startsWith(QStringLiteral("Amp E")));
    // The dashboard shows one strip per used channel.
    QTRY_COMPARE_WITH_TIMEOUT(controller->dashboard()->strips().size(), 4, 10000);
    for (TarnixCon::LogicalChannelControl *strip : controller->dashboard()->strips())
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible(), 5000);
    SAVE_SCREENSHOT(controller, QStringLiteral("controllerwindow_dashboard_4channels"));

    // On the dashboard: the second channel's gain and mute reach the device.
    Pxl::SyncManagerAmp2 *manager = qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(amp));
    QVERIFY(manager);
    Pxa::DPreset *live = manager->livePreset();
    TarnixCon::TabMain *dashboard = controller->dashboard();
    // Waited for again because at(1) below needs a second strip in the list.
    QTRY_COMPARE(dashboard->strips().size(), 4);
    TarnixCon::LogicalChannelControl *strip = dashboard->strips().at(1);
    // Tells whether the emulator has received exactly the bytes of this record. The payloads are
    // copied out inside run() and compared afterwards in the test's thread.
    const auto sent = [&emu](const Pxa::LiveCmd &record) {
        QList<QByteArray> payloads;
        emu.run([&] { payloads = emu.device(2)->payloadsOfType(0x01, 16); });
        return payloads.contains(record.bytes);
    };
    auto *slider = strip->findChild<PxaGui::FancySlider *>(QStringLiteral("gainSlider"));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Up);
    const Pxa::TIAddr gain = Pxa::inputAddress(1).child(QStringLiteral("gain"));
    // One key step brings the gain to 0.1. The manager's preset has the value at once, hence the
    // direct comparison, while the datagram takes time and is waited for.
    QCOMPARE(live->value(gain).toDouble(), 0.1);
    // The record is built from the live preset after the change, so its bytes hold the new value
    // and an earlier record with the old gain does not match.
    QTRY_VERIFY(sent(Pxa::liveValueRecord(gain, *live, false)));
    QTest::mouseClick(strip->findChild<QPushButton *>(QStringLiteral("muteButton")), Qt::LeftButton);
    // The gain belongs to the input, the mute to the output. The index is 1 for both because
    // fourChannels() feeds output 1 from input 1.
    const Pxa::TIAddr mute = Pxl::outputAddr(1).child(QStringLiteral("mute"));
    QVERIFY(live->value(mute).toBool());
    QTRY_VERIFY(sent(Pxa::liveValueRecord(mute, *live, false)));
    controller->close();
    // The emulator is a local and is destroyed when this function returns, before cleanup() runs.
    // The device manager is stopped here, while the emulator still exists.
    m_window->deviceManager()->onAboutToQuit();
}

void TestManagerController::closingHidesAndReopeningShowsTheSameWindow()
{
    m_window = makeWindow();
    m_window->show();
    Pxa::MockDevice *amp = addAmplifier(QStringLiteral("Amp A"));
    // The QPointer turns null if the window is deleted. The check after close() therefore proves
    // that the window was hidden and kept.
    QPointer<ControllerWindow> controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    Pxl::AbstractSyncManager *manager = m_window->deviceManager()->syncManager(amp);
    // The count is noted and not assumed to be 1, since others may ask for monitoring too. With 2
    // while the window is open, it has to be 1 after closing and 2 again after reopening.
    const int monitoring = manager->demandCount(Pxl::AbstractSyncManager::Monitoring);
    QVERIFY(monitoring > 0);
    // A tab other than the first marks the window's state, so that a rebuilt window would show
    // after reopening.
    controller->tabWidget()->setCurrentIndex(2);

    QVERIFY(controller->close());
    QVERIFY(controller);
    QVERIFY(!controller->isVisible());
    QVERIFY(!action(amp, ManagerDeviceEntry::Controller)->isChecked());
    // A closed window asks the device for no monitoring data.
    QCOMPARE(manager->demandCount(Pxl::AbstractSyncManager::Monitoring), monitoring - 1);

    QVERIFY(openController(amp) == controller.data());
    QVERIFY(controller->isVisible());
    QCOMPARE(controller->tabWidget()->currentIndex(), 2);
    QCOMPARE(manager->demandCount(Pxl::AbstractSyncManager::Monitoring), monitoring);
}

void TestManagerController::offlineDeviceCoversTheWindowUntilItReturns()
{
    m_window = makeWindow();
    m_window->show();
    Pxa::MockDevice *amp = addAmplifier(QStringLiteral("Amp A"));
    ControllerWindow *controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    // Noted so that the end of the test can tell whether the reconnection lost or doubled any
    // tabs.
    const int tabs = controller->tabWidget()->count();

    amp->setOnline(false);
    QTRY_VERIFY(controller->glassOverlay()->isVisible());
    QCOMPARE(controller->glassOverlay()->label()->text(), QStringLiteral("No connection to \"Amp A\""));
    SAVE_SCREENSHOT(controller, QStringLiteral("controllerwindow_device_offline"));

    amp->setOnline(true);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    QVERIFY(controller->isVisible());
    QCOMPARE(controller->tabWidget()->count(), tabs);
}

void TestManagerController::channelEditsAndActionsReachTheDevice()
{
    m_window = makeWindow();
    m_window->show();
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(addAmplifier(QStringLiteral("Amp A")));
    ControllerWindow *controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    QTabWidget *tabs = controller->tabWidget();
    QTabBar *bar = tabs->tabBar();

    // The second channel renamed on its tab: device, caption and strip follow.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    auto *nameEdit = tabs->currentWidget()->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    QVERIFY(nameEdit);
    typeInto(nameEdit, QStringLiteral("Low End"));
    const Pxa::TIAddr name = Pxa::inputAddress(1).child(QStringLiteral("name"));
    // This is the preset the demo device itself runs, not the manager's copy, so the name has
    // passed from the widget through the sync manager to the device.
    QTRY_COMPARE(amp->livePreset()->value(name).toString(), QStringLiteral("Low End"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("2: Low End"));
    // The list of channel tabs leaves out the dashboard, so its index 1 is tab 2.
    QCOMPARE(tabs->widget(2), controller->channelTabList().at(1));
    QTRY_COMPARE(controller->dashboard()->strips().at(1)->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(),
                 QStringLiteral("Low End"));

    // The first channel's settings copied and pasted onto the fourth through
    // the tab bar's menus: the device runs the copy.
    Pxl::SyncManagerAmp2 *manager = qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(amp));
    manager->livePreset()->setValue(gainOf(0), -6.0);
    // The new gain must have reached the device before the copy, as the same -6.0 is what the
    // fourth channel has to show after pasting.
    QTRY_COMPARE(amp->livePreset()->value(gainOf(0)).toDouble(), -6.0);
    int pasteDialogs = 0;
    // Takes the place of running the paste dialog, which would otherwise wait for a user. It ticks
    // each box that is enabled, clears the rest, accepts, and returns the result as a real run
    // would. The counter shows that the dialog came up exactly once.
    controller->actionManager()->setDialogRunner([&pasteDialogs](QDialog *dialog) {
        ++pasteDialogs;
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(box->isEnabled());
        dialog->accept();
        return dialog->result();
    });
    QVERIFY(triggerTabMenuEntry(bar, 1, QStringLiteral("Copy Settings")));
    // Pasting becomes possible only after something was copied. The wait is needed because
    // triggerTabMenuEntry() treats an entry that is still disabled as not found.
    QTRY_VERIFY(controller->actionManager()->pasteAction(Pxa::inputAddress(3))->isEnabled());
    QVERIFY(triggerTabMenuEntry(bar, 4, QStringLiteral("Paste Settings...")));
    QCOMPARE(pasteDialogs, 1);
    QTRY_COMPARE(amp->livePreset()->value(gainOf(3)).toDouble(), -6.0);
    QTRY_COMPARE(manager->combinedSyncState(), Pxl::AbstractSyncManager::InSync);
    // The dashboard has no menu of its own.
    QVERIFY(!triggerTabMenuEntry(bar, 0, QStringLiteral("Copy Settings")));
}

void TestManagerController::settingsDialogsOpenThroughTheFactory()
{
    m_window = makeWindow();
    m_window->show();
    Pxa::MockDevice *amp = addAmplifier(QStringLiteral("Amp A"));
    ControllerWindow *controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    // The strips are built when the channels are known, and at(0) below needs at least one.
    QTRY_COMPARE(controller->dashboard()->strips().size(), 4);

    // A strip's input button asks for the input settings.
    auto *input = controller->dashboard()->strips().at(0)->findChild<QPushButton *>(QStringLiteral("inputButton"));
    QVERIFY(input);
    QTest::mouseClick(input, Qt::LeftButton);
    QPointer<TarnixCon::InputSettingsDialog> inputs = controller->findChild<TarnixCon::InputSettingsDialog *>();
    QVERIFY(inputs);
    QVERIFY(inputs->isVisible());
    QCOMPARE(inputs->parentWidget(), controller);
    // Window-modal blocks the controller window only; the manager window and other controllers
    // stay usable.
    QCOMPARE(inputs->windowModality(), Qt::WindowModal);
    SAVE_SCREENSHOT(inputs.data(), QStringLiteral("controllerwindow_inputsettings"));
    inputs->close();
    // A dialog that deletes itself on closing goes in a later turn of the event loop, so the
    // QPointer is polled until it is null.
    QTRY_VERIFY(!inputs);

    // A channel tab's footer asks for the output settings.
    QTabWidget *tabs = controller->tabWidget();
    tabs->setCurrentIndex(1);
    auto *output = tabs->currentWidget()->findChild<QPushButton *>(QStringLiteral("outputButton"));
    QVERIFY(output);
    QTest::mouseClick(output, Qt::LeftButton);
    QPointer<TarnixCon::OutputSettingsDialog> outputs = controller->findChild<TarnixCon::OutputSettingsDialog *>();
    QVERIFY(outputs);
    QVERIFY(outputs->isVisible());
    QCOMPARE(outputs->windowModality(), Qt::WindowModal);
    QVERIFY(outputs->testAttribute(Qt::WA_DeleteOnClose));
    outputs->close();
    QTRY_VERIFY(!outputs);
}

void TestManagerController::userPresetsAndPresetFilesThroughTheToolbar()
{
    QTemporaryDir files;
    // Answers message boxes and file dialogs in place of a user: fileAnswer is the path a file
    // dialog returns, answer the button pressed in a box.
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    m_window->show();
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(addAmplifier(QStringLiteral("Amp A")));
    ControllerWindow *controller = openController(amp);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->glassOverlay()->isVisible(), 10000);
    Pxl::SyncManagerAmp2 *manager = qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(amp));
    TarnixCon::Toolbar *toolbar = controller->toolbar();
    auto *menuButton = toolbar->findChild<QPushButton *>(QStringLiteral("presetMenuButton"));
    auto *selector = toolbar->findChild<QComboBox *>(QStringLiteral("presetSelector"));
    QVERIFY(menuButton && selector);
    // The starting point for all list positions below: the saved preset lands at index before and
    // the imported one at before + 1. With an empty list these are 0 and 1.
    const int before = manager->syncer()->presetList().entries().size();

    // Saved as a new user preset.
    manager->livePreset()->setValue(gainOf(0), -3.0);
    QTRY_COMPARE(amp->livePreset()->value(gainOf(0)).toDouble(), -3.0);
    clickMenuAction(menuButton, toolbar->saveNewUserPresetAction());
    QVERIFY(toolbar->isNamingMode());
    typeInto(toolbar->findChild<QLineEdit *>(QStringLiteral("presetNameEdit")), QStringLiteral("Speech"));
    QTRY_COMPARE(manager->syncer()->presetList().entries().size(), before + 1);
    QTRY_COMPARE(manager->combinedSyncState(), Pxl::AbstractSyncManager::InSync);
    QTRY_COMPARE(controller->windowTitle(), QStringLiteral("Amp A / Speech"));

    // Exported to a file.
    const QString path = files.filePath(QStringLiteral("Speech.hydp"));
    // The same answer serves the export and the later import, so the import reads the file written
    // here.
    prompter->fileAnswer = path;
    clickMenuAction(menuButton, toolbar->exportPresetAction());
    QVERIFY(QFileInfo::exists(path));

    // Changed, then the file imported and recalled: the device runs the saved settings.
    manager->livePreset()->setValue(gainOf(0), -12.0);
    QTRY_COMPARE(amp->livePreset()->value(gainOf(0)).toDouble(), -12.0);
    clickMenuAction(menuButton, toolbar->importPresetAction());
    QTRY_COMPARE(manager->syncer()->presetList().entries().size(), before + 2);
    QTRY_COMPARE(manager->combinedSyncState(), Pxl::AbstractSyncManager::InSync);
    // The unsaved change is discarded on the question.
    prompter->answer = QMessageBox::Ok;
    // Picks the imported preset, the last in the list. The gain has to go from -12.0 back to the
    // -3.0 it had when "Speech" was saved, first on the device and then in the manager's copy.
    selector->setCurrentIndex(before + 1);
    QTRY_COMPARE(amp->livePreset()->value(gainOf(0)).toDouble(), -3.0);
    QTRY_COMPARE(manager->livePreset()->value(gainOf(0)).toDouble(), -3.0);

    // And the first one recalled again.
    selector->setCurrentIndex(before);
    QTRY_COMPARE(manager->combinedSyncState(), Pxl::AbstractSyncManager::InSync);
    QCOMPARE(amp->livePreset()->value(gainOf(0)).toDouble(), -3.0);
    SAVE_SCREENSHOT(controller, QStringLiteral("controllerwindow_userpresets"));
}

ControllerWindow *TestManagerController::openAmplifierWithSpeakerPreset()
{
    // Two channels of the one-way speaker preset "m.L"/"S"/"P1" on outputs 1
    // and 2; outputs 3 and 4 free.
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 2, 0, 0);
    builder.setName(QStringLiteral("Amp A"));
    m_devices.push_back(builder.build());
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(m_devices.back().get());
    amp->setResponseDelay(1);
    // fourChannels() has given each output an input, so it must come first. Inputs 0 and 1 then
    // get the reference to the speaker preset, and outputs 2 and 3 get 255 in place of their
    // input. Two channels remain in use, which makes three tabs with the dashboard.
    amp->setLivePreset(*shapedAmp2Preset(*m_registry, [](Pxa::DPreset &p) {
        fourChannels(p);
        Pxa::XoverPresetInfoList::Key key;
        key.productLineId = QStringLiteral("m.L");
        key.speakerComponentId = QStringLiteral("S");
        key.presetId = QStringLiteral("P1");
        for (int n = 0; n < 2; ++n)
            Pxl::setSpeakerPresetRef(p, Pxa::inputAddress(n).child(QStringLiteral("speaker-preset-ref")), key);
        for (int o = 2; o < 4; ++o)
            p.setValue(Pxl::outputAddr(o).child(QStringLiteral("input-ref")), 255);
    }));
    m_window->deviceManager()->addDevice(amp);
    ControllerWindow *controller = openController(amp);
    if (!controller || !QTest::qWaitForWindowExposed(controller))
        return nullptr;
    Pxl::SyncManagerAmp2 *manager = qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(amp));
    // The device holds the speaker preset.
    Outcome stored;
    // The speaker preset goes straight to the device, past the manager window. The window has to
    // find it on its own, which the wait below checks through the count of presets.
    watch(amp->presetListSyncer->submitPresetAt(
              crossoverPreset(*m_registry, QStringLiteral("m.L"), QStringLiteral("S"), QStringLiteral("P1"), {1}).get(),
              Pxa::PresetInfoList::Index(1, false, 0), false),
          stored);
    const bool ready = QTest::qWaitFor(
        [&] {
            // All four conditions are needed together. The sync state, for one, may be InSync
            // before the manager has noticed the new preset, and the overlay may still cover the
            // window when the data is complete.
            return stored.finished == 1 && manager->syncer()->xoverPresetInfoList().presetCount() == 1
                && manager->combinedSyncState() == Pxl::AbstractSyncManager::InSync
                && !controller->glassOverlay()->isVisible();
        },
        10000);
    // On a timeout the callers get null, and their QVERIFY ends the test there.
    return ready ? controller : nullptr;
}

void TestManagerController::channelsLoadedFromFilesFollowTheCurrentTab()
{
    QTemporaryDir files;
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    m_window->show();
    ControllerWindow *controller = openAmplifierWithSpeakerPreset();
    QVERIFY(controller);
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(controller->controlledDevice());
    QTabWidget *tabs = controller->tabWidget();
    // The dashboard and the two channels that still have an output.
    QCOMPARE(tabs->count(), 3);
    QVERIFY(controller->loadFromFileButton()->isEnabled());

    // The first channel saved to a file through its tab's menu.
    const QString path = files.filePath(QStringLiteral("main.hych"));
    // Set once and used by the save and by both loads, so each load adds another copy of the first
    // channel.
    prompter->fileAnswer = path;
    QVERIFY(triggerTabMenuEntry(tabs->tabBar(), 1, QStringLiteral("Save Channel as file...")));
    QVERIFY(QFileInfo::exists(path));

    // Loaded while the dashboard is current: the dashboard stays.
    tabs->setCurrentIndex(0);
    QTest::mouseClick(controller->loadFromFileButton(), Qt::LeftButton);
    QTRY_COMPARE(tabs->count(), 4);
    QCOMPARE(tabs->currentIndex(), 0);
    // The loaded channel takes the first free places: input 2 on output 2. The second load below
    // gets input 3 and output 3 in the same way.
    QTRY_COMPARE(amp->livePreset()->value(Pxl::outputAddr(2).child(QStringLiteral("input-ref"))).toInt(), 2);

    // Loaded while a channel tab is current: the new channel's tab comes up.
    tabs->setCurrentIndex(1);
    QTest::mouseClick(controller->loadFromFileButton(), Qt::LeftButton);
    QTRY_COMPARE(tabs->count(), 5);
    QCOMPARE(tabs->currentIndex(), 4);
    QCOMPARE(tabs->currentWidget(), controller->channelTabList().at(3));
    QTRY_COMPARE(amp->livePreset()->value(Pxl::outputAddr(3).child(QStringLiteral("input-ref"))).toInt(), 3);
    // The name comes out of the file: the fourth channel is called "Main L" like the first one,
    // which was saved, and no longer "Fill".
    QCOMPARE(amp->livePreset()->value(Pxa::inputAddress(3).child(QStringLiteral("name"))).toString(),
             QStringLiteral("Main L"));
    // No output left: nothing more can be added.
    QVERIFY(!controller->loadFromFileButton()->isEnabled());
    QVERIFY(!controller->addChannelButton()->isEnabled());
    // No message box may have come up during the whole test. If one did, its description appears
    // in the failure message.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

void TestManagerController::channelAddedWithTheWizard()
{
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    m_window->show();
    ControllerWindow *controller = openAmplifierWithSpeakerPreset();
    QVERIFY(controller);
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(controller->controlledDevice());
    QTabWidget *tabs = controller->tabWidget();
    // A channel tab is made current because, as with loading from a file, the dashboard would stay
    // in front when a channel is added.
    tabs->setCurrentIndex(2);

    QTest::mouseClick(controller->addChannelButton(), Qt::LeftButton);
    QPointer<TarnixCon::AddChannelWizardDirect> wizard = controller->findChild<TarnixCon::AddChannelWizardDirect *>();
    QVERIFY(wizard);
    // The lists need their final layout before clickEntry() can work out where to click.
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Add Channel..."));
    QCOMPARE(wizard->windowModality(), Qt::WindowModal);
    QVERIFY(wizard->testAttribute(Qt::WA_DeleteOnClose));
    TarnixCon::XoverPresetFinder *finder = wizard->finder();
    // The three clicks name the parts of the key "m.L", "S" and "P1", under which
    // openAmplifierWithSpeakerPreset() stored the preset.
    QVERIFY(clickEntry(finder->ui().listProdLine, QStringLiteral("Line m.L")));
    QVERIFY(clickEntry(finder->ui().listSpeaker, QStringLiteral("Speaker S")));
    QVERIFY(clickEntry(finder->ui().listPreset, QStringLiteral("Preset P1")));
    QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
    QCOMPARE(wizard->currentPage(), wizard->routingPage());
    auto *nameEdit = wizard->routingPage()->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    QVERIFY(nameEdit);
    // typeInto() is not used here, because its Return key could also press the wizard's default
    // button.
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Balcony"));
    QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    QTRY_VERIFY(wizard.isNull());

    // The device runs the new channel, and its tab is current.
    QTRY_COMPARE(amp->livePreset()->value(Pxa::inputAddress(2).child(QStringLiteral("name"))).toString(),
                 QStringLiteral("Balcony"));
    // Inputs and outputs 0 and 1 are in use, so the new channel gets input 2 on output 2, and its
    // tab is number 3 after the dashboard.
    QCOMPARE(amp->livePreset()->value(Pxl::outputAddr(2).child(QStringLiteral("input-ref"))).toInt(), 2);
    QTRY_COMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QStringLiteral("3: Balcony"));
    QCOMPARE(tabs->currentIndex(), 3);
    QTRY_COMPARE(controller->dashboard()->strips().size(), 3);
    QVERIFY(prompter->boxes.isEmpty());
}

void TestManagerController::speakerPresetChangeOpensTheWizard()
{
    m_window = makeWindow();
    m_window->show();
    ControllerWindow *controller = openAmplifierWithSpeakerPreset();
    QVERIFY(controller);
    QTabWidget *tabs = controller->tabWidget();
    tabs->setCurrentIndex(2);
    auto *button = tabs->currentWidget()->findChild<QPushButton *>(QStringLiteral("speakerPresetButton"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<TarnixCon::AddChannelWizardDirect> wizard = controller->findChild<TarnixCon::AddChannelWizardDirect *>();
    QVERIFY(wizard);
    // Tab 2 is the second channel, and the title quotes that channel's name, which sets this use
    // of the wizard apart from adding a channel.
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Set Speaker on \"Main R\"..."));
    QCOMPARE(wizard->button(QWizard::FinishButton)->text(), QStringLiteral("Finish"));
    QCOMPARE(wizard->windowModality(), Qt::WindowModal);
    // Cancelled: the channel stays, and so does its tab.
    wizard->reject();
    QTRY_VERIFY(wizard.isNull());
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(tabs->tabText(2), QStringLiteral("2: Main R"));
}

} // namespace ManagerControllerTest

using ManagerControllerTest::TestManagerController;

// The .moc file is included after the class because a Q_OBJECT class declared in a .cpp file needs
// moc's code in the same translation unit.
HALCYRA_WIDGET_TEST_MAIN(TestManagerController)
#include "tst_managercontroller.moc"
