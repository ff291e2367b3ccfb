/*
 * Exercises the panel that shows a custom controller as tabs of controls, in both directions.
 * Tests of real traffic install a definition on three demo amplifiers, start a syncer and hand it
 * to the panel; user input is then followed into the devices, and device values into the widgets.
 * Tests of appearance use a fake controller whose states are plain fields, so rare states can be
 * set directly and announced by hand. Controls are addressed by their position in the definition,
 * which also indexes the stored values. Gain and delay share the first tab, while each EQ has its
 * own.
 */
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "common/editors/delay192editor.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/meters/levelmeter.h"
#include "common/models/eqtablemodel.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/style/applicationiconprovider.h"
#include "common/styleparams/globalstyleparams.h"
#include "cuscon/controls/ctldelay.h"
#include "cuscon/controls/ctleq.h"
#include "cuscon/controls/ctlgain.h"
#include "cuscon/controls/ctlmute.h"
#include "cuscon/controls/overflowwarninglabel.h"
#include "cuscon/controls/tabwidget.h"
#include "cuscon/meters/cusconmeterwidget.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconsyncerrig.h"
#include "support/cusconvaluefixture.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace CusConTabWidgetTest {

using Pxl::Cus::DeviceSyncer;

namespace {

const Pxa::TIAddr panelInput0{"device", "input", 0};

// Positions in panelDefinition(), valid as long as the controls are added there in this order. A
// definition with fewer controls numbers them differently.
enum Ctl { GainCtl = 0, DelayCtl = 1, MuteCtl = 2, EqCtl = 3, MeterCtl = 4 };

// Only the first band's gain varies, so setting the gain in row 0 of the EQ table to 4.0 must turn
// threeBands(0) into exactly threeBands(4.0).
Pxa::CusConEqValue threeBands(double gain)
{
    return Pxa::CusConEqValue({eqBand(250, 0, 0.7, gain, true), eqBand(1000, 0, 1.4, 0, true),
                               eqBand(4000, 0, 0.7, -2, false)});
}

Pxa::CusConCtlDefinition control(const char *name, Pxa::CusConCtlType type)
{
    Pxa::CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    return c;
}

// A controller whose states and starving devices the test sets.
class FakeCusCon : public Pxl::Cus::AbstractCusCon
{
public:
    // Copies the definition, so controls added to the original afterwards do not reach the fake.
    // The values start at the definition's defaults and stay there, since the setters below do
    // nothing.
    explicit FakeCusCon(const Pxa::CusConDefinition &definition)
        : m_definition(definition)
        , m_values(definition.defaultValues())
    {
    }
    const Pxa::CusConDefinition &definition() const override { return m_definition; }
    const Pxa::CusConValues &values() const override { return m_values; }
    const QSet<Pxa::Device *> &devices() const override { return m_devices; }
    void setValue(int, const QVariant &) override {}
    void setControlBypass(int, bool) override {}
    void setBypass(bool) override {}
    Pxl::Cus::DefinitionState definitionState() const override { return definitionStateNow; }
    Pxl::Cus::ValueState valueState() const override { return valueStateNow; }
    // An index without an entry gives an empty set, which means that the control has enough
    // resources.
    QSet<Pxa::Device *> devicesWithExhaustedResources(int ctlIndex) const override
    {
        return starving.value(ctlIndex);
    }
    Pxa::Device *deviceByUniqueId(quint32) const override { return nullptr; }

    // Changing these fields sends no signal. After setting them a test has to call updateEnabled()
    // or emit overflowStateChanged() itself before the panel can follow.
    Pxl::Cus::DefinitionState definitionStateNow = Pxl::Cus::Complete;
    Pxl::Cus::ValueState valueStateNow = Pxl::Cus::InSync;
    QHash<int, QSet<Pxa::Device *>> starving;

private:
    Pxa::CusConDefinition m_definition;
    Pxa::CusConValues m_values;
    QSet<Pxa::Device *> m_devices;
};

// A device that is only a name.
class NamedDevice : public Pxa::MockDevice
{
public:
    explicit NamedDevice(const QString &name) : Pxa::MockDevice(nullptr, nullptr), m_name(name) {}
    Answer handleMockCommand(const Pxa::DeviceCommand &) override { return Answer(); }
    Pxa::DeviceData deviceData() const override { return Pxa::DeviceData(); }
    QVector<QByteArray> deviceDataExtensions() const override { return {}; }
    QString displayName() const override { return m_name; }

private:
    QString m_name;
};

} // namespace

class TestCusConTabWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void userEditsReachEveryDevice_data();
    void userEditsReachEveryDevice();
    void valuesFromTheDevicesReachTheWidgets();
    void bypassMarksTheControlAndReachesTheDevices();
    void levelMeterMovesWithItsDevicesMonitoring();
    void overflowExplanations();
    void controlsFollowTheControllerStates_data();
    void controlsFollowTheControllerStates();
    void eqOnlyControllerHasNoGainDelayTab();
    void muteButtonWaitsForAState();
    void levelMeterWithTwoConnectionsIsRefused();

private:
    // Gain, delay, mute, a three-band EQ on input 0 of every device, and a
    // level meter on input 0 of the first device.
    QSharedPointer<Pxa::CusConDefinition> panelDefinition() const;
    // Returns null when the install yields no announcement, without trying to start a syncer.
    DeviceSyncer *installAndStart(const QSharedPointer<Pxa::CusConDefinition> &definition);
    // No value means that the device has no controller stored under this id; otherwise the result
    // is a copy, as it stood at the time of the call.
    std::optional<Pxa::CusConValues> stored(size_t device, const QByteArray &id) const;
    Pxl::SyncManagerAmp2 *syncManager(size_t device) const;
    // Output 0 of each device fed by input 0 alone, nothing muted, in the
    // program's copy of the device preset.
    bool routeInput0ToOutput0();

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Replaced for every test, while the registry lasts for the whole run. Declared after the
    // registry, which it is given, so it is also destroyed first.
    std::unique_ptr<CusConSyncerRig> m_rig;
};

void TestCusConTabWidget::initTestCase()
{
    Pxl::registerMetaTypes();
    GlobalStyleParams::setStyle(QString(), QString(), new ApplicationIconProvider);
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConTabWidget::init()
{
    m_rig = std::make_unique<CusConSyncerRig>(m_registry.get(), 3);
}

void TestCusConTabWidget::cleanup()
{
    m_rig.reset();
}

QSharedPointer<Pxa::CusConDefinition> TestCusConTabWidget::panelDefinition() const
{
    auto definition = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    Pxa::CusConCtlDefinition gain = control("Level", Pxa::Gain);
    Pxa::CusConCtlDefinition delay = control("Wait", Pxa::Delay);
    Pxa::CusConCtlDefinition mute = control("Silence", Pxa::Mute);
    Pxa::CusConCtlDefinition eq = control("Tone", Pxa::EqParametric);
    eq.defaultValueEq = threeBands(0);
    Pxa::CusConCtlDefinition meter = control("Meter", Pxa::LevelMeter);
    for (const auto &device : m_rig->devices)
        for (Pxa::CusConCtlDefinition *c : {&gain, &delay, &mute, &eq})
            c->connections.append({device->uniqueId(), panelInput0});
    // A level meter takes a single connection, unlike the four controls above; one with two is
    // refused, as the last test shows.
    meter.connections.append({m_rig->devices.front()->uniqueId(), panelInput0});
    // The braces copy the definitions, so the connections have to be in place by now.
    for (const Pxa::CusConCtlDefinition &c : {gain, delay, mute, eq, meter})
        definition->addControl(c);
    return definition;
}

DeviceSyncer *TestCusConTabWidget::installAndStart(const QSharedPointer<Pxa::CusConDefinition> &definition)
{
    const QByteArray announcement = m_rig->install(definition);
    return announcement.isEmpty() ? nullptr : m_rig->startSyncer(announcement);
}

std::optional<Pxa::CusConValues> TestCusConTabWidget::stored(size_t device, const QByteArray &id) const
{
    const auto *mock = static_cast<const Pxl::Amp2MockDevice *>(m_rig->devices.at(device).get());
    const auto it = mock->cusCons().entries().find(id);
    if (it == mock->cusCons().entries().end())
        return std::nullopt;
    return it->second.second;
}

// Null while the device has no sync manager, or when it has one of another kind;
// routeInput0ToOutput0() polls on that.
Pxl::SyncManagerAmp2 *TestCusConTabWidget::syncManager(size_t device) const
{
    return qobject_cast<Pxl::SyncManagerAmp2 *>(m_rig->manager->syncManager(m_rig->devices.at(device).get()));
}

bool TestCusConTabWidget::routeInput0ToOutput0()
{
    // Each device needs its sync manager and preset before anything can be written; a wait longer
    // than 5 seconds gives up with false.
    for (size_t i = 0; i < m_rig->devices.size(); ++i) {
        if (!QTest::qWaitFor([&]() { return syncManager(i) && syncManager(i)->livePreset(); }, 5000))
            return false;
        Pxa::DPreset *preset = syncManager(i)->livePreset();
        preset->copyFrom(*static_cast<Pxl::Amp2MockDevice *>(m_rig->devices.at(i).get())->livePreset(), true);
        // Takes input 0 away from every output before giving it to output 0, so that just one
        // output hangs on it. The loop runs until the preset knows no further output; with four of
        // them the input-ref values end as 0, 255, 255, 255.
        for (int o = 0; preset->exists(Pxa::TIAddr{"device", "output", o}); ++o)
            preset->setValue(Pxa::TIAddr{"device", "output", o, "input-ref"}, 255);
        preset->setValue(Pxa::TIAddr{"device", "output", 0, "input-ref"}, 0);
        preset->setValue(Pxa::TIAddr{"device", "output", 0, "speaker-component-channel-id"}, 0);
        preset->setValue(Pxa::TIAddr{"device", "output", 0, "mute"}, false);
        preset->setValue(panelInput0.child(QStringLiteral("mute")), false);
        // The channel takes analog input A1: a channel with no input ticked
        // carries no signal to its output.
        preset->setValue(panelInput0.child(QStringLiteral("inputtype")), int(Pxa::Analog1));
        // The device holds the same, so that reading it again changes nothing.
        static_cast<Pxl::Amp2MockDevice *>(m_rig->devices.at(i).get())->setLivePreset(*preset);
    }
    return true;
}

void TestCusConTabWidget::userEditsReachEveryDevice_data()
{
    QTest::addColumn<int>("ctlIndex");
    QTest::newRow("gain slider") << int(GainCtl);
    QTest::newRow("delay box") << int(DelayCtl);
    QTest::newRow("mute button") << int(MuteCtl);
    QTest::newRow("eq band gain") << int(EqCtl);
}

void TestCusConTabWidget::userEditsReachEveryDevice()
{
    QFETCH(int, ctlIndex);
    const auto definition = panelDefinition();
    // Mute is connected to input 0 but ends up as the mute of output 0, so the route between them
    // has to stand before the syncer starts.
    QVERIFY(routeInput0ToOutput0());
    DeviceSyncer *syncer = installAndStart(definition);
    QVERIFY(syncer);
    CusConUI::TabWidget panel;
    panel.setCusCon(syncer, m_registry.get());
    panel.resize(460, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Disabled widgets ignore keys and clicks, so without this check a failure would show up only
    // as an unchanged value.
    QVERIFY(panel.controlsEnabled());

    QVariant expected;
    switch (ctlIndex) {
    case GainCtl: {
        auto *gain = qobject_cast<CusConUI::CtlGain *>(panel.control(GainCtl));
        // The expected value is built from the one shown before the key press, so the test does
        // not depend on the default gain.
        const double before = gain->spinBox()->value();
        gain->slider()->setFocus();
        QTest::keyClick(gain->slider(), Qt::Key_Right);
        // One step of the slider is one dB.
        QCOMPARE(gain->spinBox()->value(), before + 1.0);
        expected = QVariant::fromValue(CusConGainValue(false, before + 1.0));
        break;
    }
    case DelayCtl: {
        auto *delay = qobject_cast<CusConUI::CtlDelay *>(panel.control(DelayCtl));
        PxaGui::Delay192Editor *editor = delay->editor();
        const auto unit = editor->unit();
        // Asks the editor what 10 in the unit it currently shows amounts to as a stored value, so
        // the test holds in whatever unit the editor starts.
        const quint32 value = editor->fromShown(10.0, unit);
        QVERIFY(value > 0);
        // Selecting the old text makes the typed 10 replace it instead of joining it; Return then
        // commits the entry.
        editor->valueBox()->selectAll();
        QTest::keyClicks(editor->valueBox(), QStringLiteral("10"));
        QTest::keyClick(editor->valueBox(), Qt::Key_Return);
        expected = QVariant(value);
        break;
    }
    case MuteCtl: {
        auto *mute = qobject_cast<CusConUI::CtlMute *>(panel.control(MuteCtl));
        QVERIFY(mute->button()->isEnabled());
        QTest::mouseClick(mute->button(), Qt::LeftButton);
        expected = QVariant::fromValue(Pxa::Muted);
        break;
    }
    case EqCtl: {
        panel.setCurrentIndex(1);
        auto *eq = qobject_cast<CusConUI::CtlEq *>(panel.control(EqCtl));
        QVERIFY(eq->model()->setData(eq->model()->index(0, EqTableModel::GainColumn), 4.0));
        expected = QVariant::fromValue(threeBands(4.0));
        break;
    }
    }

    QTRY_COMPARE(syncer->valueState(), Pxl::Cus::InSync);
    const QVariant local = syncer->values().ctlValues.at(ctlIndex).value;
    QCOMPARE(local, expected);
    if (ctlIndex == MuteCtl) {
        // Mute travels in the devices' presets.
        for (size_t i = 0; i < m_rig->devices.size(); ++i)
            QCOMPARE(syncManager(i)->livePreset()->value(Pxa::TIAddr{"device", "output", 0, "mute"}).toBool(), true);
        return;
    }
    for (size_t i = 0; i < m_rig->devices.size(); ++i) {
        // The entry is awaited before its contents, because an empty optional must not be
        // dereferenced. The second wait calls stored() anew at every poll, so it sees values that
        // arrive late.
        QTRY_VERIFY(stored(i, definition->id()).has_value());
        QTRY_COMPARE(stored(i, definition->id())->ctlValues.at(ctlIndex).value, expected);
    }
}

void TestCusConTabWidget::valuesFromTheDevicesReachTheWidgets()
{
    const auto definition = panelDefinition();
    DeviceSyncer *syncer = installAndStart(definition);
    QVERIFY(syncer);
    CusConUI::TabWidget panel;
    panel.setCusCon(syncer, m_registry.get());
    // Attached before any device value changes, so that a value sent back while the widgets are
    // being filled would be counted.
    QSignalSpy sentGain(panel.control(GainCtl), &CusConUI::AbstractControl::valueEdited);

    Pxa::CusConValues values = definition->defaultValues();
    values.ctlValues[GainCtl].value = QVariant::fromValue(CusConGainValue(false, -12.5));
    values.ctlValues[DelayCtl].value = 960u;
    values.ctlValues[EqCtl].value = QVariant::fromValue(threeBands(-6.0));
    // The values go straight into the demo devices, past the syncer, so it has to be told to read
    // them again.
    for (const auto &device : m_rig->devices)
        QVERIFY(storeCusConValues(device.get(), *definition, values));
    syncer->triggerValueReload();
    QTRY_COMPARE(syncer->valueState(), Pxl::Cus::InSync);

    auto *gain = qobject_cast<CusConUI::CtlGain *>(panel.control(GainCtl));
    QTRY_COMPARE(gain->spinBox()->value(), -12.5);
    // The slider counts in tenths of a dB: -12.5 dB is position -125. The key step of one dB in
    // the test above is thus ten positions.
    QCOMPARE(gain->slider()->value(), -125);
    QCOMPARE(qobject_cast<CusConUI::CtlDelay *>(panel.control(DelayCtl))->editor()->value(), 960.0);
    auto *eq = qobject_cast<CusConUI::CtlEq *>(panel.control(EqCtl));
    QCOMPARE(eq->model()->index(0, EqTableModel::GainColumn).data(Qt::EditRole).toDouble(), -6.0);
    // Shown values are not sent back.
    QCOMPARE(sentGain.count(), 0);
}

void TestCusConTabWidget::bypassMarksTheControlAndReachesTheDevices()
{
    const auto definition = panelDefinition();
    DeviceSyncer *syncer = installAndStart(definition);
    QVERIFY(syncer);
    CusConUI::TabWidget panel;
    panel.setCusCon(syncer, m_registry.get());
    panel.show();
    // Gain has no bypass button and the lookup gives null for it; delay and EQ have one each.
    QVERIFY(!panel.bypassButton(GainCtl));
    QPushButton *bypass = panel.bypassButton(DelayCtl);
    QVERIFY(bypass);
    QCOMPARE(bypass->text(), QStringLiteral("Bypass"));
    QTest::mouseClick(bypass, Qt::LeftButton);
    auto *delay = qobject_cast<CusConUI::CtlDelay *>(panel.control(DelayCtl));
    QCOMPARE(delay->editor()->property("isBypass").toBool(), true);
    QCOMPARE(syncer->values().ctlValues.at(DelayCtl).isBypass, true);
    for (size_t i = 0; i < m_rig->devices.size(); ++i)
        QTRY_COMPARE(stored(i, definition->id())->ctlValues.at(DelayCtl).isBypass, true);

    // The EQ tab's own button.
    QPushButton *eqBypass = panel.bypassButton(EqCtl);
    QCOMPARE(eqBypass->text(), QStringLiteral("Bypass EQ"));
    // The button sits on the EQ's tab, which has to be in front before a user's click could reach
    // it.
    panel.setCurrentIndex(1);
    QTest::mouseClick(eqBypass, Qt::LeftButton);
    QCOMPARE(syncer->values().ctlValues.at(EqCtl).isBypass, true);
    QCOMPARE(qobject_cast<CusConUI::CtlEq *>(panel.control(EqCtl))->table()->property("isBypass").toBool(), true);
}

void TestCusConTabWidget::levelMeterMovesWithItsDevicesMonitoring()
{
    const auto definition = panelDefinition();
    // The meter shows the outputs fed by its input. With input 0 feeding output 0 alone, exactly
    // one output meter is expected below.
    QVERIFY(routeInput0ToOutput0());
    DeviceSyncer *syncer = installAndStart(definition);
    QVERIFY(syncer);
    CusConUI::TabWidget panel;
    panel.setCusCon(syncer, m_registry.get());
    panel.resize(460, 400);
    panel.show();
    CusConMeterWidget *meter = panel.meter(MeterCtl);
    QVERIFY(meter);
    QCOMPARE(meter->channelAddress(), panelInput0);
    // Inactive until the panel is shown with its demands.
    QVERIFY(!meter->isActive());
    // The demands are what sets the meter going; a panel that is merely shown leaves it inactive.
    // They are taken back at the end, before the panel and the rig go away.
    panel.addSyncDemands(m_rig->manager.get());
    QVERIFY(panel.holdsSyncDemands());
    QVERIFY(meter->isActive());
    QCOMPARE(meter->outputMeters().size(), 1);
    QCOMPARE(meter->outputAddresses().at(0), (Pxa::TIAddr{"device", "output", 0}));
    const auto moved = [meter]() {
        // The list is fetched anew at each poll, and its size is tested first so that at(0) is
        // never reached on an empty list. A level above -60 counts as movement.
        const QList<LevelMeter *> outs = meter->outputMeters();
        return outs.size() == 1 && outs.at(0)->currentLevel() > -60.0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(moved(), 10000);
    SAVE_SCREENSHOT(&panel, QStringLiteral("cuscon_panel_gain_delay"));

    panel.removeSyncDemands();
    QVERIFY(!panel.holdsSyncDemands());
}

void TestCusConTabWidget::overflowExplanations()
{
    Pxa::CusConDefinition definition(QStringLiteral("Stage"), QColor(Qt::red));
    definition.addControl(control("Level", Pxa::Gain));
    definition.addControl(control("Wait", Pxa::Delay));
    Pxa::CusConCtlDefinition eq = control("Tone", Pxa::EqParametric);
    eq.defaultValueEq = threeBands(0);
    definition.addControl(eq);
    FakeCusCon cusCon(definition);
    CusConUI::TabWidget panel;
    panel.setCusCon(&cusCon, m_registry.get());
    panel.show();
    QVERIFY(panel.overflowLabel(GainCtl)->isHidden());
    QCOMPARE(panel.overflowExplanation(GainCtl), QString());

    // Names from devices are escaped; several are sorted.
    NamedDevice b(QStringLiteral("Amp <B>"));
    NamedDevice a(QStringLiteral("Amp A"));
    cusCon.starving.insert(GainCtl, {&b});
    cusCon.starving.insert(DelayCtl, {&b, &a});
    // This definition has no mute, so the EQ is control 2 here and EqCtl, which is 3, does not
    // apply.
    cusCon.starving.insert(2, {&a});
    emit cusCon.overflowStateChanged();

    // The sentence names two things: "Gain" is the kind of control that ran short, and "Level" is
    // the control's own name. The name of the device is escaped, the tags around it are not.
    const QString one = QStringLiteral(
        "<p>The device \"<b>Amp &lt;B&gt;</b>\" has exhausted its resources for Gain on the required channels. "
        "Therefore, <b>Level</b> cannot be fully implemented.");
    QVERIFY(panel.overflowLabel(GainCtl)->isVisibleTo(&panel));
    QCOMPARE(panel.overflowExplanation(GainCtl), one);
    QCOMPARE(panel.overflowLabel(GainCtl)->explicationLabel()->text(), one);
    auto *gain = qobject_cast<CusConUI::CtlGain *>(panel.control(GainCtl));
    QCOMPARE(gain->spinBox()->property("isOverflow").toBool(), true);

    // "Amp <B>" comes before "Amp A" because '<' (60) has a lower character code than 'A' (65).
    // The devices come from a set, which has no order, so without sorting the text could change
    // from run to run.
    const QString several = QStringLiteral(
        "<p>The devices ...</p><ul><li>Amp &lt;B&gt;</li><li>Amp A</li></ul><p>... have exhausted their resources for "
        "Delay on the required channels. Therefore, <b>Wait</b> cannot be fully implemented.");
    QCOMPARE(panel.overflowExplanation(DelayCtl), several);

    // The EQ's tab carries the warning.
    QVERIFY(!panel.tabIcon(1).isNull());
    QCOMPARE(panel.tabToolTip(1),
             QStringLiteral("<p>The device \"<b>Amp A</b>\" has exhausted its resources for Parametric EQ on the "
                            "required channels. Therefore, <b>Tone</b> cannot be fully implemented."));

    cusCon.starving.clear();
    emit cusCon.overflowStateChanged();
    QVERIFY(panel.overflowLabel(GainCtl)->isHidden());
    QCOMPARE(gain->spinBox()->property("isOverflow").toBool(), false);
    QVERIFY(panel.tabIcon(1).isNull());
    QCOMPARE(panel.tabToolTip(1), QString());
}

// The first four rows vary the value state and the last four the definition state, with the other
// one held at Complete or InSync. Queued commands leave the controls usable, a running sync or a
// conflict does not. With part of the devices offline the controls still work; with a definition
// that is offline or inconsistent they do not.
void TestCusConTabWidget::controlsFollowTheControllerStates_data()
{
    QTest::addColumn<int>("definitionState");
    QTest::addColumn<int>("valueState");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("complete, in sync") << int(Pxl::Cus::Complete) << int(Pxl::Cus::InSync) << true;
    QTest::newRow("complete, commands queued") << int(Pxl::Cus::Complete) << int(Pxl::Cus::CmdsQueued) << true;
    QTest::newRow("complete, syncing") << int(Pxl::Cus::Complete) << int(Pxl::Cus::Syncing) << false;
    QTest::newRow("complete, conflict") << int(Pxl::Cus::Complete) << int(Pxl::Cus::InSyncConflict) << false;
    QTest::newRow("partially offline") << int(Pxl::Cus::PartiallyOffline) << int(Pxl::Cus::InSync) << true;
    QTest::newRow("controls complete") << int(Pxl::Cus::CtlsComplete) << int(Pxl::Cus::InSync) << true;
    QTest::newRow("offline") << int(Pxl::Cus::Offline) << int(Pxl::Cus::InSync) << false;
    QTest::newRow("inconsistent") << int(Pxl::Cus::Inconsistent) << int(Pxl::Cus::InSync) << false;
}

void TestCusConTabWidget::controlsFollowTheControllerStates()
{
    QFETCH(int, definitionState);
    QFETCH(int, valueState);
    QFETCH(bool, enabled);
    Pxa::CusConDefinition definition(QStringLiteral("Stage"), QColor(Qt::red));
    definition.addControl(control("Level", Pxa::Gain));
    definition.addControl(control("Wait", Pxa::Delay));
    FakeCusCon cusCon(definition);
    CusConUI::TabWidget panel;
    panel.setCusCon(&cusCon, m_registry.get());
    cusCon.definitionStateNow = Pxl::Cus::DefinitionState(definitionState);
    cusCon.valueStateNow = Pxl::Cus::ValueState(valueState);
    // The states were changed after setCusCon() and the fake sends no signal, so the panel is
    // asked directly.
    panel.updateEnabled();
    QCOMPARE(panel.controlsEnabled(), enabled);
    QCOMPARE(qobject_cast<CusConUI::CtlGain *>(panel.control(GainCtl))->slider()->isEnabled(), enabled);
    QCOMPARE(qobject_cast<CusConUI::CtlDelay *>(panel.control(DelayCtl))->editor()->isEnabled(), enabled);
}

void TestCusConTabWidget::eqOnlyControllerHasNoGainDelayTab()
{
    Pxa::CusConDefinition definition(QStringLiteral("Stage"), QColor(Qt::red));
    Pxa::CusConCtlDefinition eq = control("Tone", Pxa::EqParametric);
    eq.defaultValueEq = threeBands(0);
    definition.addControl(eq);
    definition.addControl(control("Colour", Pxa::CusConCtlType(9)));
    definition.addControl(eq);
    FakeCusCon cusCon(definition);
    CusConUI::TabWidget panel;
    CusConUI::TabWidget eqOnly;
    Pxa::CusConDefinition eqDefinition(QStringLiteral("Stage"), QColor(Qt::red));
    eqDefinition.addControl(eq);
    Pxa::CusConCtlDefinition second = eq;
    second.name = "Tone 2";
    eqDefinition.addControl(second);
    FakeCusCon eqCusCon(eqDefinition);
    eqOnly.setCusCon(&eqCusCon, m_registry.get());
    // Two EQs and nothing else give two tabs, without a Gain / Delay tab in front, so tab index
    // and ctlPos agree here.
    QCOMPARE(eqOnly.count(), 2);
    QCOMPARE(eqOnly.tabText(0), QStringLiteral("Tone"));
    QCOMPARE(eqOnly.tabText(1), QStringLiteral("Tone 2"));
    QCOMPARE(eqOnly.widget(0)->property("ctlPos").toInt(), 0);
    QCOMPARE(eqOnly.widget(1)->property("ctlPos").toInt(), 1);
    eqOnly.resize(460, 500);
    eqOnly.show();
    settleForScreenshot(&eqOnly);
    SAVE_SCREENSHOT(&eqOnly, QStringLiteral("cuscon_panel_eq"));

    // An unknown control type becomes a placeholder row.
    cusCon.definitionStateNow = Pxl::Cus::Complete;
    panel.setCusCon(&cusCon, m_registry.get());
    QCOMPARE(panel.tabText(0), QStringLiteral("Gain / Delay"));
    // One tab for the unknown control, under the Gain / Delay title, plus one for each of the two
    // EQs.
    QCOMPARE(panel.count(), 3);
    const QList<QLabel *> labels = panel.widget(0)->findChildren<QLabel *>(QStringLiteral("placeholderLabel"));
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("Control unsupported by this software version"));
}

void TestCusConTabWidget::muteButtonWaitsForAState()
{
    QWidget panel;
    CusConUI::CtlMute mute(&panel);
    QSignalSpy edited(&mute, &CusConUI::AbstractControl::valueEdited);
    // Until a first value arrives the button is disabled, because there is no state that a click
    // could change.
    QVERIFY(!mute.button()->isEnabled());
    mute.setValue(QVariant::fromValue(Pxa::PartiallyMuted));
    QVERIFY(mute.button()->isEnabled());
    QVERIFY(!mute.button()->isChecked());
    QCOMPARE(mute.button()->property("extMute").toBool(), true);
    QCOMPARE(edited.count(), 0);
    panel.show();
    QTest::mouseClick(mute.button(), Qt::LeftButton);
    // From partly muted a click leads to fully muted, not to unmuted. It is also the first change
    // reported: the setValue() before it emitted nothing.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).value<Pxa::CusConMuteValue>(), Pxa::Muted);
    QCOMPARE(mute.button()->property("extMute").toBool(), false);
    mute.setValue(QVariant::fromValue(Pxa::NoState));
    QVERIFY(!mute.button()->isEnabled());
    mute.setValue(QVariant::fromValue(Pxa::Muted));
    QVERIFY(mute.button()->isChecked());
    // Disabling the control wins over a known state. The count below is still 1, so neither the
    // later setValue() calls nor this one looked like an edit.
    mute.setEnabled(false);
    QVERIFY(!mute.button()->isEnabled());
    QCOMPARE(edited.count(), 1);
}

void TestCusConTabWidget::levelMeterWithTwoConnectionsIsRefused()
{
    Pxa::CusConDefinition definition(QStringLiteral("Stage"), QColor(Qt::red));
    Pxa::CusConCtlDefinition meter = control("Meter", Pxa::LevelMeter);
    // Refused for their number: the same address was accepted in the panel's own definition, but a
    // meter takes one connection.
    meter.connections.append({1, panelInput0});
    meter.connections.append({2, panelInput0});
    definition.addControl(meter);
    Pxa::CusConCtlDefinition odd = control("Odd", Pxa::LevelMeter);
    // One connection, as required, but to an address that is not a channel a meter can show.
    odd.connections.append({1, Pxa::TIAddr{"device", "name"}});
    definition.addControl(odd);
    FakeCusCon cusCon(definition);
    CusConUI::TabWidget panel;
    // Expected warnings have to be registered before the call that causes them, and each
    // registration covers one message. A registered message that never comes fails the test, so
    // both refusals must really happen.
    QTest::ignoreMessage(QtWarningMsg, "Unsupported connection number for level meter: 2");
    QTest::ignoreMessage(QtWarningMsg, "Unsupported meter type: \"name\"");
    panel.setCusCon(&cusCon, m_registry.get());
    // The panel looks at its meters again when a device joins the definition, so each refusal is
    // reported a second time.
    QTest::ignoreMessage(QtWarningMsg, "Unsupported connection number for level meter: 2");
    QTest::ignoreMessage(QtWarningMsg, "Unsupported meter type: \"name\"");
    emit cusCon.deviceAddedToDefinition(m_rig->devices.front().get());
    // The refused meter still exists in the panel; it merely stays inactive.
    QVERIFY(!panel.meter(0)->isActive());
}

} // namespace CusConTabWidgetTest

using CusConTabWidgetTest::TestCusConTabWidget;

HALCYRA_WIDGET_TEST_MAIN(TestCusConTabWidget)
#include "tst_cuscontabwidget.moc"
