/*
 * Checks that custom controllers acting on an amplifier show up in its desktop widgets: a marker
 * on gain sliders, a property on mute widgets, a total in delay editors, and an overlay covering
 * the window when the link is out of step. The widget tests build a rig, take its live preset,
 * register widgets with a connector and then change values from the preset, the controller or the
 * device. The overlay tests drive a recording sync manager by hand, except the last, which takes
 * the rig's device offline. What follows within the same call is compared directly; what has to
 * travel through the event loop is awaited with the QTRY macros.
 */
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

#include "common/editors/delay192editor.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/fancyslider.h"
#include "common/style/applicationstyle.h"
#include "controller/cusconn/pccusconconnector.h"
#include "controller/cusconn/pcglassoverlay.h"
#include "cusconrig.h"
#include "pxl/core/metatypes.h"
#include "support/linktimingguard.h"
#include "support/screenshots.h"
#include "support/syncmanagerrig.h"
#include "support/widgettestmain.h"

namespace CusConConnectorTest {

using Pxa::TIAddr;
using Pxl::AbstractSyncManager;

namespace {

const TIAddr connectorInput0{"device", "input", 0};
const TIAddr input1{"device", "input", 1};
const TIAddr input2{"device", "input", 2};
// Built from connectorInput0, so it has to stay below it: namespace-scope objects of one source
// file are initialised in the order of their definitions.
const TIAddr gain0 = connectorInput0.child(QStringLiteral("gain"));

// Control indexes of the controller below.
enum { LevelCtl = 0, WaitCtl = 1, HushCtl = 2 };

// "Desk" on the amplifier: Gain "Level" and Delay "Wait" on input 0, Mute
// "Hush" on input 1; input 2 has no control.
QSharedPointer<Pxa::CusConDefinition> deskDefinition(quint32 uid)
{
    auto desk = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Desk"), QColor(Qt::blue));
    Pxa::CusConCtlDefinition level;
    level.name = "Level";
    level.type = Pxa::Gain;
    level.connections = {{uid, connectorInput0}};
    Pxa::CusConCtlDefinition wait;
    wait.name = "Wait";
    wait.type = Pxa::Delay;
    wait.connections = {{uid, connectorInput0}};
    Pxa::CusConCtlDefinition hush;
    hush.name = "Hush";
    hush.type = Pxa::Mute;
    hush.connections = {{uid, input1}};
    // The order of these calls gives the control indexes, so it must match LevelCtl, WaitCtl and
    // HushCtl; the tests use those to index ctlValues and to address the syncer.
    desk->addControl(level);
    desk->addControl(wait);
    desk->addControl(hush);
    return desk;
}

// A gain slider in tenths of a dB from -60 dB to +12 dB, bound to a channel's gain.
PxaGui::FancySlider *gainSlider(UiPresetConnector *binder, const TIAddr &channel, QWidget *parent)
{
    auto *slider = new PxaGui::FancySlider(Qt::Horizontal, parent);
    slider->setRange(-600, 120);
    slider->setPageStep(60);
    slider->setSingleStep(1);
    // The slider holds whole tenths, the preset holds dB: 25 on the slider is written as 2.5, and
    // -6.0 from the preset becomes -60. Rounding matters on the way back, since a plain int()
    // would cut a product like 34.999... down to 34.
    binder->setConverters(
        slider, [](const QVariant &v) { return QVariant(v.toInt() / 10.0); },
        [](const QVariant &v) { return QVariant(int(std::lround(v.toDouble() * 10.0))); });
    binder->connectWidget(slider, channel.child(QStringLiteral("gain")));
    return slider;
}

// The overlay's texts and what it shows.
struct Shown
{
    bool active;
    // May hold a %1 that the test fills with the device's display name, which is not known yet
    // when the rows are made.
    QString label;
    QString button;
    bool progressVisible;
    bool buttonVisible;
};

// A sync manager whose device may be engaged elsewhere, recording take-overs.
class EngageableSyncManager : public RecordingSyncManager
{
public:
    using RecordingSyncManager::RecordingSyncManager;
    // Setting this emits nothing, so the tests set it before they change a category's state and
    // read the overlay's texts afterwards.
    bool engaged = false;
    int takeOvers = 0;
    bool mayTakeOver() const override { return engaged; }
    // Counts the call and hands out no request, so the link state stays whatever the test has set.
    Pxa::AbstractRequest *takeOver() override
    {
        ++takeOvers;
        return nullptr;
    }
};

} // namespace

} // namespace CusConConnectorTest

// Lets Shown travel through QVariant, as a test data column requires. The macro has to be used
// outside any namespace and before addColumn and QFETCH name the type, which is why the namespace
// is closed and reopened around it.
Q_DECLARE_METATYPE(CusConConnectorTest::Shown)

namespace CusConConnectorTest {

// Qt Test runs the private slots as tests, with initTestCase first. Each test builds its own rig
// or mock device, so the registry is the only member they share and the tests do not rely on one
// another's order.
class TestCusConConnector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gainMarkerFollowsEditsAndControllers();
    void muteOnlyChannelAndChannelWithoutControls();
    void delayEditorShowsTheTotal();
    // Supplies the rows for the slot of the same name without the suffix, which then runs once per
    // row.
    void overlayFollowsTheLinkState_data();
    void overlayFollowsTheLinkState();
    void overlayButtonTakesOverOrResyncs();
    void overlayOverAnAmplifierGoingOffline();

private:
    // Rigs and device builders receive it as a raw pointer, so it is created once in initTestCase
    // and lives until the test object goes.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestCusConConnector::initTestCase()
{
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConConnector::gainMarkerFollowsEditsAndControllers()
{
    // Declared first and so destroyed last: the binder and the connector below are handed its
    // preset and watcher.
    CusConRig rig(m_registry.get());
    const auto desk = deskDefinition(rig.device->uniqueId());
    Pxa::CusConValues values = desk->defaultValues();
    // The first member is the mute, the second the gain in dB. It replaces the default before the
    // rig is built, so the connector meets a controller gain that is already there.
    values.ctlValues[LevelCtl].value = QVariant::fromValue(CusConGainValue{false, 2.5});
    QVERIFY(rig.build(desk, values));
    Pxa::DPreset *live = rig.live();
    // A false return is accepted as long as the gain already reads 0.0; the marker values below
    // count from that start.
    QVERIFY(live->setValue(gain0, 0.0) || live->value(gain0).toDouble() == 0.0);

    QWidget strip;
    auto *layout = new QVBoxLayout(&strip);
    UiPresetConnector binder(live, &strip);
    PxaGui::FancySlider *slider = gainSlider(&binder, connectorInput0, &strip);
    // As a channel strip does, the editors reload with the whole preset.
    connect(live, &Pxa::DPreset::presetChanged, &binder, &UiPresetConnector::updateAll);
    layout->addWidget(slider);
    PcCusConConnector connector(rig.watcher.get(), live);
    connector.registerGainSlider(slider, connectorInput0);
    // Registering sets the marker at once, with no event loop in between: 0.0 + 2.5 dB is 25
    // tenths.
    QVERIFY(slider->isMarkerShown());
    QCOMPARE(slider->markerValue(), 25);

    // The user turns the channel down by 6 dB: the device gets it, and the
    // marker sits at the total of -6.0 + 2.5 dB.
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    slider->setFocus();
    // One page step is 60 tenths, so the slider goes from 0 to -60 and the binder writes -6.0 dB.
    QTest::keyClick(slider, Qt::Key_PageDown);
    QCOMPARE(live->value(gain0).toDouble(), -6.0);
    QCOMPARE(slider->markerValue(), -35);
    // The live preset changes within the key press, but the amplifier's own preset only follows
    // later, so this one is awaited.
    QTRY_COMPARE(rig.amp()->livePreset()->value(gain0).toDouble(), -6.0);
    SAVE_SCREENSHOT(&strip, QStringLiteral("cusconn-gain-marker"));

    // The controller's gain beyond the slider's range puts the marker at its end.
    Pxl::Cus::DeviceSyncer *syncer = rig.syncer(desk->id());
    syncer->setValue(LevelCtl, QVariant::fromValue(CusConGainValue{false, -60.0}));
    // The sum is -6.0 - 60.0 = -66.0 dB, or -660 tenths, which is held at the slider's minimum of
    // -600.
    QTRY_COMPARE(slider->markerValue(), -600);
    syncer->setValue(LevelCtl, QVariant::fromValue(CusConGainValue{false, -1.0}));
    // -6.0 - 1.0 = -7.0 dB, back inside the range.
    QTRY_COMPARE(slider->markerValue(), -70);

    // A change made in the device reaches the slider and its marker.
    QVERIFY(rig.changeOnDevice(gain0, -10.0));
    QTRY_COMPARE(slider->value(), -100);
    // The controller still adds its -1.0 dB to the new -10.0. No wait is needed here: once the
    // slider has moved, the marker must have moved too.
    QCOMPARE(slider->markerValue(), -110);

    // A slider that is gone is dropped; the others go on.
    auto *second = new PxaGui::FancySlider(Qt::Horizontal);
    second->setRange(-600, 120);
    connector.registerGainSlider(second, connectorInput0);
    // This slider has no binder and its own value was never set, so the marker must come from the
    // preset's gain and not from the slider's position.
    QCOMPARE(second->markerValue(), -110);
    delete second;
    // Changes the gain with the deleted slider's registration behind it: the update must pass over
    // that slider and still reach the first one, at -3.0 - 1.0 = -4.0 dB.
    live->setValue(gain0, -3.0);
    QCOMPARE(slider->markerValue(), -40);
}

void TestCusConConnector::muteOnlyChannelAndChannelWithoutControls()
{
    CusConRig rig(m_registry.get());
    const auto desk = deskDefinition(rig.device->uniqueId());
    QVERIFY(rig.build(desk, desk->defaultValues()));
    Pxa::DPreset *live = rig.live();
    // Output 1 plays input 1, so that the Mute control has something to mute.
    for (int o = 0; live->exists(TIAddr{"device", "output", o}); ++o)
        live->setValue(TIAddr{"device", "output", o}.child(QStringLiteral("input-ref")), 255);
    const TIAddr output1{"device", "output", 1};
    QVERIFY(live->exists(output1));
    live->setValue(output1.child(QStringLiteral("input-ref")), 1);
    live->setValue(output1.child(QStringLiteral("speaker-component-channel-id")), 0);
    // Output and input start unmuted, so a mute seen later on output 1 can only come from the Hush
    // control.
    live->setValue(output1.child(QStringLiteral("mute")), false);
    live->setValue(input1.child(QStringLiteral("mute")), false);
    live->setValue(input1.child(QStringLiteral("gain")), -4.0);
    live->setValue(input2.child(QStringLiteral("gain")), -4.0);

    PxaGui::FancySlider slider1(Qt::Horizontal);
    slider1.setRange(-600, 120);
    PxaGui::FancySlider slider2(Qt::Horizontal);
    slider2.setRange(-600, 120);
    QPushButton mute1;
    QPushButton mute2;
    // Created after the first sliders and buttons and so destroyed before them, while mute0 and
    // later below are destroyed before the connector; registered widgets may go in either order.
    PcCusConConnector connector(rig.watcher.get(), live);
    connector.registerGainSlider(&slider1, input1);
    connector.registerGainSlider(&slider2, input2);
    connector.registerMuteWidget(&mute1, input1);
    connector.registerMuteWidget(&mute2, input2);

    // Only a Mute control reaches input 1, and it is off: the marker sits at
    // the own gain; nothing reaches input 2.
    QVERIFY(slider1.isMarkerShown());
    QCOMPARE(slider1.markerValue(), -40);
    QVERIFY(!slider2.isMarkerShown());
    // The connector reports the controller's mute in this dynamic property and leaves the button's
    // checked state out of it.
    QCOMPARE(mute1.property("cusConMute").toBool(), false);
    QCOMPARE(mute2.property("cusConMute").toBool(), false);

    // The Level control's mute reaches the mute widgets of input 0 only.
    QPushButton mute0;
    connector.registerMuteWidget(&mute0, connectorInput0);
    QCOMPARE(mute0.property("cusConMute").toBool(), false);
    Pxl::Cus::DeviceSyncer *syncer = rig.syncer(desk->id());
    // Mutes with a gain of 0.0 dB, so only the mute part of the Level value changes.
    syncer->setValue(LevelCtl, QVariant::fromValue(CusConGainValue{true, 0.0}));
    QTRY_COMPARE(mute0.property("cusConMute").toBool(), true);
    QCOMPARE(mute1.property("cusConMute").toBool(), false);
    syncer->setValue(LevelCtl, QVariant::fromValue(CusConGainValue{false, 0.0}));
    QTRY_COMPARE(mute0.property("cusConMute").toBool(), false);

    // The Hush control mutes input 1 through its outputs in the preset; the
    // widgets show it with their next update.
    syncer->setValue(HushCtl, QVariant::fromValue(Pxa::Muted));
    QTRY_VERIFY(live->value(output1.child(QStringLiteral("mute"))).toBool());
    QPushButton later;
    // Registration brings a widget up to date by itself, so a button added after the mute has
    // reached output 1 shows it straight away.
    connector.registerMuteWidget(&later, input1);
    QCOMPARE(later.property("cusConMute").toBool(), true);
    QCOMPARE(mute2.property("cusConMute").toBool(), false);
}

void TestCusConConnector::delayEditorShowsTheTotal()
{
    CusConRig rig(m_registry.get());
    const auto desk = deskDefinition(rig.device->uniqueId());
    Pxa::CusConValues values = desk->defaultValues();
    values.ctlValues[WaitCtl].value = QVariant(96);
    QVERIFY(rig.build(desk, values));
    Pxa::DPreset *live = rig.live();
    const TIAddr own = connectorInput0.child(QStringLiteral("delay192"));
    const TIAddr bypass = connectorInput0.child(QStringLiteral("bypass-delay"));
    QVERIFY(live->exists(own) && live->exists(bypass));
    // With the bypass off the own delay counts in full, so the total starts at 192 + 96 = 288.
    live->setValue(bypass, false);
    live->setValue(own, 192);

    PxaGui::Delay192Editor editor;
    editor.setRange(0, 192000);
    // With 192 kHz samples as the only unit, the number in the box is the raw value and can be
    // compared without conversion.
    editor.setUnits({PxaGui::D192UnitSelectorModel::Samples192});
    UiPresetConnector binder(live, &editor);
    binder.connectWidget(&editor, own);
    binder.updateAll();
    PxaGui::Delay192Editor plain;
    plain.setUnits({PxaGui::D192UnitSelectorModel::Samples192});
    plain.setRange(0, 192000);
    PcCusConConnector connector(rig.watcher.get(), live);
    connector.registerDelay192Editor(&editor, connectorInput0);
    // Only the Mute control reaches input 1, so this editor has no controller delay to add and
    // must not switch to showing a total.
    connector.registerDelay192Editor(&plain, input1);

    QVERIFY(editor.isCusConDelayShown());
    QCOMPARE(editor.valueBox()->value(), 288.0);
    // The box shows the total while value() stays the own delay. The binder ties the editor to the
    // preset's own delay, so a total returned here could be stored and have the controller's part
    // added again.
    QCOMPARE(editor.value(), 192.0);
    QVERIFY(!plain.isCusConDelayShown());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    SAVE_SCREENSHOT(&editor, QStringLiteral("cusconn-delay-total"));

    // Bypassing the own delay leaves the controllers' delay alone.
    live->setValue(bypass, true);
    // The own 192 drops out and the controller's 96 remains.
    QCOMPARE(editor.valueBox()->value(), 96.0);
    live->setValue(bypass, false);
    live->setValue(own, 10);
    QCOMPARE(editor.valueBox()->value(), 106.0);
    // The total is not the user's to edit: the own value stays.
    editor.valueBox()->setFocus();
    // Up would normally step a spin box by one; here neither the preset nor the shown 106 may
    // move.
    QTest::keyClick(editor.valueBox(), Qt::Key_Up);
    QCOMPARE(live->value(own).toInt(), 10);
    QCOMPARE(editor.valueBox()->value(), 106.0);

    // The controller's delay changes; set to 0 it still counts as a delay control.
    rig.syncer(desk->id())->setValue(WaitCtl, QVariant(0));
    // 10 + 0: the number now equals the own delay, yet the editor must stay in its total display
    // because the control still exists.
    QTRY_COMPARE(editor.valueBox()->value(), 10.0);
    QVERIFY(editor.isCusConDelayShown());
}

void TestCusConConnector::overlayFollowsTheLinkState_data()
{
    // Carried as a plain int and cast back to LinkState in the test.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("engaged");
    QTest::addColumn<Shown>("shown");

    // Inserting this leaves a new %1 inside the quotation marks, so "No connection to %1" becomes
    // No connection to "%1", and the test's own arg() then fills in the device name.
    const QString name = QStringLiteral("\"%1\"");
    // Syncing alone sets the texts and shows the bar, but the overlay is not yet active when the
    // test looks.
    QTest::newRow("syncing") << int(AbstractSyncManager::Syncing) << true << false
                             << Shown{false, QStringLiteral("Synchronizing..."), QStringLiteral("Synchronize"), true,
                                      false};
    QTest::newRow("out of sync") << int(AbstractSyncManager::OutOfSync) << true << false
                                 << Shown{true, QStringLiteral("Lost synchronization with %1").arg(name),
                                          QStringLiteral("Synchronize"), false, true};
    QTest::newRow("engaged elsewhere") << int(AbstractSyncManager::OutOfSync) << true << true
                                       << Shown{true, QStringLiteral("%1 is engaged by another control unit").arg(name),
                                                QStringLiteral("Take Over Connection"), false, true};
    // Engaged is true on purpose: being offline outranks it, so neither the take-over text nor its
    // button may appear.
    QTest::newRow("offline") << int(AbstractSyncManager::OutOfSync) << false << true
                             << Shown{true, QStringLiteral("No connection to %1").arg(name),
                                      QStringLiteral("Synchronize"), false, true};
    QTest::newRow("unreadable") << int(AbstractSyncManager::Unreadable) << true << false
                                << Shown{true, QStringLiteral("The device state of %1 could not be read").arg(name),
                                         QStringLiteral("Retry"), false, true};
    // Offline outranks Unreadable as well, so the button reads Synchronize and not Retry.
    QTest::newRow("unreadable offline") << int(AbstractSyncManager::Unreadable) << false << false
                                        << Shown{true, QStringLiteral("No connection to %1").arg(name),
                                                 QStringLiteral("Synchronize"), false, true};
}

void TestCusConConnector::overlayFollowsTheLinkState()
{
    QFETCH(int, state);
    QFETCH(bool, online);
    QFETCH(bool, engaged);
    QFETCH(Shown, shown);

    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    device->setOnline(online);
    EngageableSyncManager manager(device.get(), {4});
    manager.engaged = engaged;
    manager.addCategoryDemand({4});
    // Starts in step, so the overlay is inactive when built and the row's state arrives as a real
    // change.
    manager.setCategorySyncState(4, AbstractSyncManager::InSync);
    QWidget window;
    window.resize(640, 400);
    PcGlassOverlay overlay(device.get(), &manager, &window);
    QVERIFY(!overlay.isActive());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The overlay follows within this call; the comparisons below do not wait.
    manager.setCategorySyncState(4, AbstractSyncManager::LinkState(state));
    QCOMPARE(overlay.isActive(), shown.active);
    QCOMPARE(overlay.label()->text(), shown.label.arg(device->displayName()));
    QCOMPARE(overlay.button()->text(), shown.button);
    // isVisibleTo asks whether the bar would show if the overlay did. In the syncing row the
    // overlay itself is inactive, where isVisible() would be false whatever the bar's own setting.
    QCOMPARE(overlay.progressBar()->isVisibleTo(&overlay), shown.progressVisible);
    QCOMPARE(overlay.button()->isVisibleTo(&overlay), shown.buttonVisible);
    if (shown.active) {
        QCOMPARE(overlay.geometry(), window.rect());
        // The row's name goes into the file name with dashes for spaces, as in
        // cusconn-overlay-out-of-sync.
        SAVE_SCREENSHOT(&window, QStringLiteral("cusconn-overlay-%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                                .replace(QLatin1Char(' '), '-')));
    }

    // In step again, the overlay leaves and keeps its texts.
    manager.setCategorySyncState(4, AbstractSyncManager::InSync);
    QVERIFY(!overlay.isActive());
    QVERIFY(!overlay.isVisible());
    QCOMPARE(overlay.label()->text(), shown.label.arg(device->displayName()));
}

void TestCusConConnector::overlayButtonTakesOverOrResyncs()
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    EngageableSyncManager manager(device.get(), {2, 4});
    manager.addCategoryDemand({2, 4});
    // Category 2 is demanded but stays in step throughout, so it must not turn up among the steps
    // the button starts.
    manager.setCategorySyncState(2, AbstractSyncManager::InSync);
    QWidget window;
    window.resize(640, 400);
    PcGlassOverlay overlay(device.get(), &manager, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A preset synchronisation: active at once, the progress rounded.
    emit manager.presetSyncStarted();
    QVERIFY(overlay.isActive());
    QCOMPARE(overlay.progressBar()->value(), 0);
    emit manager.syncProgressed(0.456);
    // 0.456 is 45.6 percent, which rounds to 46; cutting it off would give 45.
    QCOMPARE(overlay.progressBar()->value(), 46);

    // Engaged elsewhere: the button takes over and resynchronises nothing itself.
    manager.engaged = true;
    manager.setCategorySyncState(4, AbstractSyncManager::OutOfSync);
    QCOMPARE(overlay.button()->text(), QStringLiteral("Take Over Connection"));
    // Kept so that the steps can be compared before and after a click.
    const QList<int> before = manager.steps;
    QTest::mouseClick(overlay.button(), Qt::LeftButton);
    QCOMPARE(manager.takeOvers, 1);
    QCOMPARE(manager.steps, before);

    // Out of step: the button resynchronises only what is out of step.
    manager.engaged = false;
    manager.setCategorySyncState(4, AbstractSyncManager::Unreadable);
    QCOMPARE(overlay.button()->text(), QStringLiteral("Retry"));
    // Must be in place before the click: it lets the step for category 4 finish within it, so the
    // overlay is already gone in the check that follows without a wait.
    manager.actions.insert(4, finishStep());
    QTest::mouseClick(overlay.button(), Qt::LeftButton);
    QCOMPARE(manager.takeOvers, 1);
    // Exactly one new step, for category 4, and the take-over count has not moved.
    QCOMPARE(manager.steps, before + QList<int>{4});
    QVERIFY(!overlay.isActive());
}

void TestCusConConnector::overlayOverAnAmplifierGoingOffline()
{
    // Stands before the rig, so the shortened link timing already applies when the rig is built
    // and lasts until after it is destroyed.
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    CusConRig rig(m_registry.get());
    // No controller is defined; the overlay needs just the device and the sync manager.
    QVERIFY(rig.build({}, {}));
    QWidget window;
    window.resize(800, 500);
    PcGlassOverlay overlay(rig.device.get(), rig.sync, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!overlay.isActive());

    // The amplifier stops answering: the overlay covers the window and its
    // button waits for the device.
    rig.device->setOnline(false);
    // The button follows the device's online state at once, while the overlay waits for the sync
    // manager to notice the lost link, so only the overlay is given time.
    QVERIFY(!overlay.button()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(overlay.isActive(), 10000);
    QCOMPARE(overlay.label()->text(), QStringLiteral("No connection to \"%1\"").arg(rig.device->displayName()));
    QCOMPARE(overlay.button()->text(), QStringLiteral("Synchronize"));
    SAVE_SCREENSHOT(&window, QStringLiteral("cusconn-overlay-amplifier-offline"));

    // Back online, the user asks for the synchronisation; once in step the
    // overlay leaves.
    rig.device->setOnline(true);
    QVERIFY(overlay.button()->isEnabled());
    // Being online only enables the button; this click requests the synchronisation that the wait
    // below sees through to its end.
    QTest::mouseClick(overlay.button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay.isActive(), 10000);
    QCOMPARE(rig.sync->combinedSyncState(), AbstractSyncManager::InSync);
}

} // namespace CusConConnectorTest

using CusConConnectorTest::TestCusConConnector;

// The macro supplies the program's entry point. The .moc include after it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs in order to link.
HALCYRA_WIDGET_TEST_MAIN(TestCusConConnector)
#include "tst_cusconconnector.moc"
