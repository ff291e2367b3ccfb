/*
 * Drives the custom controller's runtime window, its glass overlay, its status display and its
 * conflict dialog against three devices held by a test rig. init() builds a fresh rig, install()
 * puts a four-control definition on its devices and returns a DeviceSyncer, and the windows are
 * built on that syncer. State flows from the devices through the syncer to the widgets, so a test
 * that changes a device polls the syncer's state before it reads LED, overlay and panel. The
 * windows are owned by the test functions and are gone before cleanup() drops the rig they point
 * into.
 */
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/editors/delay192editor.h"
#include "common/indicators/ledindicator.h"
#include "common/style/applicationiconprovider.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "cuscon/conflicts/cusconresolveconflictdialog.h"
#include "cuscon/controls/ctldelay.h"
#include "cuscon/controls/tabwidget.h"
#include "cuscon/runtime/cuscondetailedstatusdisplay.h"
#include "cuscon/runtime/cusconglassoverlay.h"
#include "cuscon/runtime/cusconmainwindow.h"
#include "cuscon/runtime/detailsbutton.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/cusconsyncerrig.h"
#include "support/cusconvaluefixture.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace CusConMainWindowTest {

using Pxl::Cus::DeviceSyncer;

namespace {

// The one channel the controls are connected to, at the same address on each device.
const Pxa::TIAddr input0{"device", "input", 0};

// The values are positions in the controller, so they must keep the order in which definition()
// adds the controls; panel()->control() and shownControl() are read with them.
enum Ctl { GainCtl = 0, DelayCtl = 1, MuteCtl = 2, EqCtl = 3 };

// Sets name and type only; definition() adds the connections, and for the equaliser the default
// value.
Pxa::CusConCtlDefinition control(const char *name, Pxa::CusConCtlType type)
{
    Pxa::CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    return c;
}

GlobalStyleParams *style()
{
    return GlobalStyleParams::instance();
}

} // namespace

class TestCusConMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheControllerAndItsControls();
    void overlayBlocksWhileOutOfStepAndLeavesWhenBack();
    void offlineDevicesShowInLedAndOverlay();
    void firstViewerReloadsTheValues();
    void detailsColumnFollowsTheFocusedControl();
    void statusDisplayTellsTheDevices();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();

private:
    // Reads the unique ids of the rig's devices, so it needs the rig that init() builds.
    QSharedPointer<Pxa::CusConDefinition> definition() const;
    // The controller on all devices; listening (and so in step) when asked.
    DeviceSyncer *install(bool listening, int knownDevices = 3);

    // Made once for the whole run and lent as a raw pointer to rigs and windows. It is declared
    // before the rig, so it is also destroyed after it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<CusConSyncerRig> m_rig;
    // Replaced by the next install(); cleanup() drops the rig but leaves this reference in place.
    QSharedPointer<Pxa::CusConDefinition> m_definition;
};

void TestCusConMainWindow::initTestCase()
{
    // Comes first because Qt can carry custom types in queued signals and signal spies only once
    // they are registered.
    Pxl::registerMetaTypes();
    GlobalStyleParams::setStyle(QString(), QString(), new ApplicationIconProvider);
    // The path starts with ":/", so the registry is read from resources built into the test, not
    // from the disk.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConMainWindow::init()
{
    // The tests count on exactly three devices: they index up to at(2) and expect texts such as "1
    // of 3 Device(s)".
    m_rig = std::make_unique<CusConSyncerRig>(m_registry.get(), 3);
}

void TestCusConMainWindow::cleanup()
{
    // Qt Test calls this after the test function has returned, even when a check failed, so
    // windows on its stack have already let go of syncer and manager.
    m_rig.reset();
}

QSharedPointer<Pxa::CusConDefinition> TestCusConMainWindow::definition() const
{
    // Name and colour come back in the checks: "Stage" in the window titles, red in the colour
    // label's pixmap.
    auto d = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    Pxa::CusConCtlDefinition gain = control("Level", Pxa::Gain);
    Pxa::CusConCtlDefinition delay = control("Wait", Pxa::Delay);
    Pxa::CusConCtlDefinition mute = control("Silence", Pxa::Mute);
    Pxa::CusConCtlDefinition eq = control("Tone", Pxa::EqParametric);
    eq.defaultValueEq = Pxa::CusConEqValue({eqBand(250, 0, 0.7, 3, true), eqBand(1000, 0, 1.4, 0, true)});
    // The inner list holds pointers, so the connections land in the four variables themselves.
    // Each control ends up with three connections, one per device.
    for (const auto &device : m_rig->devices)
        for (Pxa::CusConCtlDefinition *c : {&gain, &delay, &mute, &eq})
            c->connections.append({device->uniqueId(), input0});
    // This list copies the controls, so connections and default value must be complete by now. The
    // order here gives the positions named in Ctl: gain 0, delay 1, mute 2, equaliser 3.
    for (const Pxa::CusConCtlDefinition &c : {gain, delay, mute, eq})
        d->addControl(c);
    return d;
}

// Returns null when the rig gives no announcement to start a syncer from; callers check the result
// before they build a window on it.
DeviceSyncer *TestCusConMainWindow::install(bool listening, int knownDevices)
{
    m_definition = definition();
    const QByteArray announcement = m_rig->install(m_definition);
    return announcement.isEmpty() ? nullptr : m_rig->startSyncer(announcement, listening, knownDevices);
}

void TestCusConMainWindow::showsTheControllerAndItsControls()
{
    DeviceSyncer *syncer = install(true);
    QVERIFY(syncer);
    // The last argument decides whether the sabotage button is offered: it is hidden with false
    // here and visible with true in the overlay test.
    CusConMainWindow window(syncer, m_rig->manager.get(), m_registry.get(), 0, false);
    QSignalSpy closed(&window, &AbstractControllerWindow::windowClosed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Custom Controller: Stage"));
    // The pixel is five in from the corner on both axes and must have the definition's colour.
    QCOMPARE(window.colourLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::red));
    // Four controls share two tabs. The first is titled after control types, the second after the
    // equaliser control's own name, "Tone".
    QCOMPARE(window.panel()->count(), 2);
    QCOMPARE(window.panel()->tabText(0), QStringLiteral("Gain / Delay"));
    QCOMPARE(window.panel()->tabText(1), QStringLiteral("Tone"));
    QCOMPARE(window.deviceList()->model()->rowCount(), 3);
    QVERIFY(window.sabotageButton()->isHidden());

    QCOMPARE(window.syncStateLed()->toolTip(), QStringLiteral("In Sync"));
    QCOMPARE(window.syncStateLed()->color(), style()->linkIndicatorInSync());
    QVERIFY(!window.overlay()->isActive());
    QVERIFY(window.panel()->controlsEnabled());
    // The panel keeps the devices' controller data coming while shown.
    QVERIFY(window.panel()->holdsSyncDemands());
    SAVE_SCREENSHOT(&window, QStringLiteral("cuscon_runtime_window"));

    // The window is a local and outlives close(), so the released demands are the work of closing,
    // not of the destructor.
    window.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window.panel()->holdsSyncDemands());
}

// Takes one window through in sync, out of sync, conflict and back to in sync, comparing overlay,
// LED and panel with the syncer's value state on the way.
void TestCusConMainWindow::overlayBlocksWhileOutOfStepAndLeavesWhenBack()
{
    DeviceSyncer *syncer = install(true);
    QVERIFY(syncer);
    CusConMainWindow window(syncer, m_rig->manager.get(), m_registry.get(), 0, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.sabotageButton()->isVisible());

    // The developer's test command puts one device out of step.
    QTest::mouseClick(window.sabotageButton(), Qt::LeftButton);
    // QTRY_COMPARE keeps the event loop running while it polls. The widgets are then read without
    // another wait, so they must have followed by the time the state is seen.
    QTRY_COMPARE(syncer->valueState(), Pxl::Cus::OutOfSync);
    CusConGlassOverlay *overlay = window.overlay();
    QVERIFY(overlay->isActive());
    QCOMPARE(overlay->label()->text(), QStringLiteral("Software lost Synchronization with Devices"));
    QCOMPARE(overlay->button()->text(), QStringLiteral("Synchronize"));
    QVERIFY(overlay->button()->isEnabled());
    QCOMPARE(window.syncStateLed()->toolTip(), QStringLiteral("Out of Sync"));
    QCOMPARE(window.syncStateLed()->color(), style()->linkIndicatorOutOfSync());
    // The overlay covers the panel for the mouse; the controls are switched off as well.
    QVERIFY(!window.panel()->controlsEnabled());
    // The header stays uncovered.
    QVERIFY(overlay->topOffset() > 0);
    SAVE_SCREENSHOT(&window, QStringLiteral("cuscon_runtime_window_out_of_sync"));

    // Reading again finds the devices disagree.
    QTest::mouseClick(overlay->button(), Qt::LeftButton);
    // The devices have to be read again first, so this gets ten seconds in place of the default
    // five.
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Pxl::Cus::InSyncConflict, 10000);
    QVERIFY(overlay->isActive());
    QCOMPARE(overlay->label()->text(), QStringLiteral("Values are in Conflict among Devices"));
    QCOMPARE(overlay->button()->text(), QStringLiteral("Resolve Conflict"));
    QCOMPARE(window.syncStateLed()->toolTip(), QStringLiteral("Device State Conflict"));
    QVERIFY(window.syncStateLed()->isAnimating());
    SAVE_SCREENSHOT(&window, QStringLiteral("cuscon_runtime_window_conflict"));
    // The button opens the conflict dialog over the overlay.
    QTest::mouseClick(overlay->button(), Qt::LeftButton);
    // The search starts at the overlay, so the dialog must be its child. The click has returned
    // with the modal dialog still up, so it has to open without a nested event loop; with exec()
    // the test would stop at the click.
    auto *dialog = overlay->findChild<CusConResolveConflictDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    // Dismissed without a choice; the winning device is named directly to the syncer below.
    dialog->reject();

    // One device's values win: the overlay leaves.
    syncer->triggerInterDeviceSync(m_rig->devices.front().get());
    // The first device's values have to be written to the others and confirmed before the state
    // turns, hence the long timeout.
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Pxl::Cus::InSync, 10000);
    QVERIFY(!overlay->isActive());
    QCOMPARE(window.syncStateLed()->toolTip(), QStringLiteral("In Sync"));
    QVERIFY(window.panel()->controlsEnabled());
}

void TestCusConMainWindow::offlineDevicesShowInLedAndOverlay()
{
    DeviceSyncer *syncer = install(true);
    QVERIFY(syncer);
    CusConMainWindow window(syncer, m_rig->manager.get(), m_registry.get(), 0, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    m_rig->devices.at(2)->setOnline(false);
    // Definition state and value state are separate: the first now tells of the missing device
    // while the second can stay in sync. The LED's tooltip joins the two.
    QTRY_COMPARE(syncer->definitionState(), Pxl::Cus::PartiallyOffline);
    QTRY_COMPARE(window.syncStateLed()->toolTip(), QStringLiteral("In Sync / Partially Offline"));
    const QGradient *gradient = window.syncStateLed()->brush().gradient();
    QVERIFY(gradient);
    const QGradientStops stops = gradient->stops();
    // The two inner stops split the LED: the in-sync colour holds at 0.45 and the out-of-sync
    // colour from 0.55, which leaves a blend one tenth wide in the middle. The outer stops are not
    // compared.
    QCOMPARE(stops.size(), 4);
    QCOMPARE(stops.at(1).first, 0.45);
    QCOMPARE(stops.at(1).second, style()->linkIndicatorInSync());
    QCOMPARE(stops.at(2).first, 0.55);
    QCOMPARE(stops.at(2).second, style()->linkIndicatorOutOfSync());
    // One missing device does not block the controller; the overlay comes up once all three are
    // gone.
    QVERIFY(!window.overlay()->isActive());

    m_rig->devices.at(0)->setOnline(false);
    m_rig->devices.at(1)->setOnline(false);
    QTRY_COMPARE(syncer->definitionState(), Pxl::Cus::Offline);
    CusConGlassOverlay *overlay = window.overlay();
    QCOMPARE(overlay->label()->text(), QStringLiteral("All devices belonging to this Controller are offline"));
    // isVisibleTo() asks whether the button would show whenever the overlay does. It stays in
    // place but disabled, as there is no device left to synchronize with.
    QVERIFY(overlay->button()->isVisibleTo(overlay));
    QVERIFY(!overlay->button()->isEnabled());
    QCOMPARE(window.syncStateLed()->toolTip(), QStringLiteral("Offline"));
    QCOMPARE(window.syncStateLed()->color(), style()->linkIndicatorOutOfSync());
    QVERIFY(!window.panel()->controlsEnabled());
    SAVE_SCREENSHOT(&window, QStringLiteral("cuscon_runtime_window_offline"));

    for (const auto &device : m_rig->devices)
        device->setOnline(true);
    // The devices must first be found complete again; then their values can be compared and come
    // into step.
    QTRY_COMPARE_WITH_TIMEOUT(syncer->definitionState(), Pxl::Cus::Complete, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Pxl::Cus::InSync, 10000);
    QVERIFY(!overlay->isActive());
    QCOMPARE(window.syncStateLed()->toolTip(), QStringLiteral("In Sync"));
    QVERIFY(window.panel()->controlsEnabled());
}

void TestCusConMainWindow::firstViewerReloadsTheValues()
{
    // Started without a listener, so nothing has asked for the values yet and the state is out of
    // sync.
    DeviceSyncer *syncer = install(false);
    QVERIFY(syncer);
    QCOMPARE(syncer->valueState(), Pxl::Cus::OutOfSync);
    auto window = std::make_unique<CusConMainWindow>(syncer, m_rig->manager.get(), m_registry.get(), 0, false);
    // Constructing the window is enough to register it as a listener and start loading; it is
    // never shown here.
    QCOMPARE(syncer->valueListenerCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Pxl::Cus::InSync, 10000);
    // Spying starts after the first load is done, so a signal counted here would mean that the
    // second window had disturbed values already in step.
    QSignalSpy states(syncer, &DeviceSyncer::stateChanged);
    auto second = std::make_unique<CusConMainWindow>(syncer, m_rig->manager.get(), m_registry.get(), 0, false);
    QCOMPARE(syncer->valueListenerCount(), 2);
    QCOMPARE(syncer->valueState(), Pxl::Cus::InSync);
    QCOMPARE(states.count(), 0);
    // Destroying a window takes its listener away; both must be gone for the count to return to 0.
    second.reset();
    window.reset();
    QCOMPARE(syncer->valueListenerCount(), 0);
}

void TestCusConMainWindow::detailsColumnFollowsTheFocusedControl()
{
    DeviceSyncer *syncer = install(true);
    QVERIFY(syncer);
    CusConMainWindow window(syncer, m_rig->manager.get(), m_registry.get(), 0, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A widget gets keyboard focus only in the active window, and the details column follows the
    // focus.
    window.activateWindow();
    // -1 stands for no control, the state before anything has been focused.
    QCOMPARE(window.shownControl(), -1);
    QVERIFY(window.connectionInfoColumn()->isHidden());

    // Taken before the column opens, as the expected new width is derived from it.
    const int width = window.width();
    QTest::mouseClick(window.detailsButton()->button(), Qt::LeftButton);
    QVERIFY(window.connectionInfoColumn()->isVisible());
    QCOMPARE(window.maximumWidth(), PxaGui::px(750));
    // The column adds 250, capped at the new maximum of 750. At a scale of 1, a window 450 wide
    // grows to 700 and one 500 wide to 750.
    QCOMPARE(window.width(), std::min(width + PxaGui::px(250), PxaGui::px(750)));

    auto *delay = qobject_cast<CusConUI::CtlDelay *>(window.panel()->control(DelayCtl));
    QTest::mouseClick(delay->editor()->valueBox(), Qt::LeftButton);
    // Sets the focus outright, so that the check does not depend on the click alone moving it.
    delay->editor()->valueBox()->setFocus();
    QTRY_COMPARE(window.shownControl(), int(DelayCtl));
    // The second tab holds the equaliser. Changing the tab must move the details along at once,
    // without a click on the control.
    window.panel()->setCurrentIndex(1);
    QCOMPARE(window.shownControl(), int(EqCtl));
    SAVE_SCREENSHOT(&window, QStringLiteral("cuscon_runtime_window_details"));

    // The same button closes the column again, and the maximum width falls back to 500.
    QTest::mouseClick(window.detailsButton()->button(), Qt::LeftButton);
    QVERIFY(window.connectionInfoColumn()->isHidden());
    QCOMPARE(window.maximumWidth(), PxaGui::px(500));
}

void TestCusConMainWindow::statusDisplayTellsTheDevices()
{
    // Two of the three devices known, one of them offline.
    DeviceSyncer *syncer = install(true, 2);
    QVERIFY(syncer);
    m_rig->devices.at(1)->setOnline(false);
    // Either state is accepted, with one device offline and one still unknown; the text compared
    // below must be the same for both.
    QTRY_VERIFY(syncer->definitionState() == Pxl::Cus::CtlsComplete
                || syncer->definitionState() == Pxl::Cus::PartiallyOffline);
    CusConDetailedStatusDisplay status(syncer);
    QCOMPARE(status.windowTitle(), QStringLiteral("Status of \"Stage\""));
    // The three devices split into one online, one offline and one unidentified. Names are escaped
    // because the label shows HTML, and both go into a single arg() call, so a "%2" inside the
    // first name would not be replaced.
    const QString expected = QStringLiteral("<h2>Status: 1 of 3 Device(s) Ready</h2>"
                                            "<p>The following devices are found <b>online</b>:</p><ul><li>%1</li></ul>"
                                            "<p>The following devices are <b>offline</b>:</p><ul><li>%2</li></ul>"
                                            "<p><b>1 Device(s)</b> could not be identified yet.</p>")
                                 .arg(m_rig->devices.at(0)->toString().toHtmlEscaped(),
                                      m_rig->devices.at(1)->toString().toHtmlEscaped());
    // Compared before show(), so the text must be complete once the display is constructed.
    QCOMPARE(status.textLabel()->text(), expected);
    status.show();
    SAVE_SCREENSHOT(&status, QStringLiteral("cuscon_status_display"));

    // Back online and the last one found: ready, listed by unique id.
    m_rig->devices.at(1)->setOnline(true);
    // The device that install(true, 2) left out is handed over now.
    syncer->addDevice(m_rig->devices.at(2).get());
    QTRY_COMPARE_WITH_TIMEOUT(syncer->definitionState(), Pxl::Cus::Complete, 10000);
    QStringList items;
    std::vector<Pxa::Device *> sorted;
    for (const auto &device : m_rig->devices)
        sorted.push_back(device.get());
    // The display lists by unique id, which need not be the rig's order. Only plain pointers are
    // sorted; the rig keeps its devices as they are.
    std::sort(sorted.begin(), sorted.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->uniqueId() < b->uniqueId(); });
    for (const Pxa::Device *device : sorted)
        items << QStringLiteral("<li>") + device->toString().toHtmlEscaped() + QStringLiteral("</li>");
    // Read from the same display as before, so it must have followed the syncer. The paragraphs
    // for offline and unidentified devices are gone.
    QCOMPARE(status.textLabel()->text(),
             QStringLiteral("<h2>Status: Ready (3 Device(s))</h2><p>The following devices are found <b>online</b>:</p><ul>")
                 + items.join(QString()) + QStringLiteral("</ul>"));
}

void TestCusConMainWindow::windowsFitTheScreen_data()
{
    // windowsFitTheScreen() compares these names literally; one that is neither "status" nor
    // "conflict" checks the runtime window itself.
    HalcyraTest::addWindowScreenRows({"runtime window", "status", "conflict"});
}

// The controller's window, its status display and its conflict dialog fit a
// laptop screen of 1366 x 768 at 125 % with their buttons on the screen (and
// a full HD screen at 100 %), with the style the manager gives them.
void TestCusConMainWindow::windowsFitTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    DeviceSyncer *syncer = install(true);
    QVERIFY(syncer);
    // Built and shown for every row, also when a dialog is the one measured. The dialog is
    // declared later and so is destroyed first.
    CusConMainWindow runtime(syncer, m_rig->manager.get(), m_registry.get(), 0, false);
    HalcyraTest::ScreenFitRow::show(&runtime, HalcyraTest::ProgramStyle::Application);
    std::unique_ptr<QDialog> dialog;
    if (window == "status")
        dialog = std::make_unique<CusConDetailedStatusDisplay>(syncer);
    else if (window == "conflict")
        dialog = std::make_unique<CusConResolveConflictDialog>(syncer);
    QWidget *shown = &runtime;
    if (dialog) {
        shown = dialog.get();
        HalcyraTest::ScreenFitRow::show(shown, HalcyraTest::ProgramStyle::Application);
    }
    // replace() changes the local string in place, which is fine at its last use: "runtime window"
    // gives "cuscon_runtime_window".
    row.verifyOnScreen(shown, QStringLiteral("cuscon_") + window.replace(QLatin1Char(' '), QLatin1Char('_')),
                       HalcyraTest::Texts::LabelsAndTableTitles);
}

} // namespace CusConMainWindowTest

using CusConMainWindowTest::TestCusConMainWindow;

// The using line above lets the macro take the class name without its namespace. The .moc include
// is needed because a Q_OBJECT class is defined in a source file.
HALCYRA_WIDGET_TEST_MAIN(TestCusConMainWindow)
#include "tst_cusconmainwindow.moc"
