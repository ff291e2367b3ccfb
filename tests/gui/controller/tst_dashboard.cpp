/*
 * Checks that a dashboard tab shows one strip for an input channel that some output refers to, in
 * input order, and an empty overlay when there is no such channel. The tests shape an amplifier
 * preset with routed(), build a rig around it and put a TabMain on the rig's live preset and
 * manager. Changes then go into the live preset, and strips and overlay are read back from the
 * tab. The registry made in initTestCase() is shared by the rigs. A rig is declared ahead of its
 * tab, because the tab works on pointers into it.
 */
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

#include "common/meters/levelmeter.h"
#include "common/style/applicationstyle.h"
#include "controller/actions/actionmanager.h"
#include "controller/dashboard/emptypresetoverlay.h"
#include "controller/dashboard/tabmain.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/strip/logicalchannelcontrol.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "support/amp2rigs.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace DashboardTest {

using namespace TarnixCon;
using Pxa::TIAddr;

namespace {

TIAddr in(int n, const char *tag)
{
    return Pxa::inputAddress(n).child(QString::fromLatin1(tag));
}

TIAddr out(int o, const char *tag)
{
    return Pxl::outputAddr(o).child(QString::fromLatin1(tag));
}

// Output o takes input refs[o] as way ways[o]: refs {0, 0, 1, 2} with ways {0, 1, 0, 0} puts input
// 0 on outputs 0 and 1 as ways 0 and 1. ways must be at least as long as refs, since the loop runs
// over refs alone.
void route(Pxa::DPreset &p, const QList<int> &refs, const QList<int> &ways)
{
    for (int o = 0; o < refs.size(); ++o) {
        p.setValue(out(o, "input-ref"), refs.at(o));
        p.setValue(out(o, "speaker-component-channel-id"), ways.at(o));
    }
}

// The lists are captured by value because the returned function runs after routed() has ended and
// its arguments are gone.
Amp2PresetShaping routed(const QList<int> &refs, const QList<int> &ways)
{
    return [refs, ways](Pxa::DPreset &p) {
        const QStringList names{"Main", "Sub", "Fill", "Delay"};
        const QList<QColor> colours{QColor(255, 200, 0), QColor(0, 120, 215), QColor(180, 40, 40),
                                    QColor(90, 160, 90)};
        for (int n = 0; n < 4; ++n) {
            p.setValue(in(n, "name"), names.at(n));
            p.setValue(in(n, "colour"), colours.at(n));
            p.setValue(in(n, "gain"), -3.0 * n);
        }
        route(p, refs, ways);
    };
}

// Names are read in the order of strips(), so one comparison covers both text and position. A
// strip needs a child label called nameLabel, as the found pointer is used directly.
QStringList stripNames(const TabMain &tab)
{
    QStringList names;
    for (const LogicalChannelControl *strip : tab.strips())
        names << strip->findChild<QLabel *>(QStringLiteral("nameLabel"))->text();
    return names;
}

QList<TIAddr> stripAddresses(const TabMain &tab)
{
    QList<TIAddr> addresses;
    for (const LogicalChannelControl *strip : tab.strips())
        addresses << strip->channelAddress();
    return addresses;
}

// Replaces the live preset as a whole, as a recall or a channel action does.
void replaceRouting(Pxa::DPreset &live, const QList<int> &refs, const QList<int> &ways)
{
    // The eight values of a four-output routing are set on a clone, so the live preset sees one
    // replacement instead of eight changes with half-finished routings in between.
    std::unique_ptr<Pxa::DPreset> next(live.clone());
    route(*next, refs, ways);
    live.copyFrom(*next, true);
}

} // namespace

// The dashboard over the live preset of a demo second-generation amplifier.
class TestDashboard : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() once ahead of the tests, and a slot ending in _data supplies the
    // rows for the slot named before that suffix.
    void initTestCase();
    void stripsFollowTheUsedChannelsInInputOrder_data();
    void stripsFollowTheUsedChannelsInInputOrder();
    void onlyChangesOfTheChannelsRebuild();
    void emptyOverlayWithoutUsedChannels();
    void emptyHintNamesWhatTheDeviceAllows_data();
    void emptyHintNamesWhatTheDeviceAllows();
    void stripRequestsAreForwarded();
    void monitoringReachesTheStrips();
    void fourChannels();

private:
    // The rigs get this as a plain pointer, so it has to outlive them.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestDashboard::initTestCase()
{
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    // With a clock that stands at 0 no time passes for the level meters, so what they derive from
    // it does not depend on how fast the test runs.
    LevelMeter::setClock([]() { return qint64(0); });
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDashboard::stripsFollowTheUsedChannelsInInputOrder_data()
{
    QTest::addColumn<QList<int>>("refs");
    QTest::addColumn<QList<int>>("ways");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("four") << QList<int>{0, 1, 2, 3} << QList<int>{0, 0, 0, 0}
                          << QStringList{"Main", "Sub", "Fill", "Delay"};
    // Inputs 0, 1 and 3 are in use, with output 0 taking the highest. The strips still come in
    // input order, and Sub gets a single strip although outputs 1 and 2 share it.
    QTest::newRow("outputs in other order") << QList<int>{3, 1, 1, 0} << QList<int>{0, 0, 1, 0}
                                            << QStringList{"Main", "Sub", "Delay"};
    // No output takes input 1, so Sub is skipped and Fill moves up to second place.
    QTest::newRow("one unused in the middle") << QList<int>{0, 0, 2, 3} << QList<int>{0, 1, 0, 0}
                                              << QStringList{"Main", "Fill", "Delay"};
}

void TestDashboard::stripsFollowTheUsedChannelsInInputOrder()
{
    QFETCH(QList<int>, refs);
    QFETCH(QList<int>, ways);
    QFETCH(QStringList, names);

    DemoAmp2 rig(m_registry.get(), routed(refs, ways));
    QVERIFY(rig.inStep());
    TabMain tab(rig.live.get(), rig.manager.get(), nullptr, nullptr);
    QCOMPARE(stripNames(tab), names);
    QVERIFY(!tab.emptyOverlay()->isActive());
}

void TestDashboard::onlyChangesOfTheChannelsRebuild()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 255}, {0, 1, 0, 0}));
    QVERIFY(rig.inStep());
    TabMain tab(rig.live.get(), rig.manager.get(), nullptr, nullptr);
    QCOMPARE(stripNames(tab), (QStringList{"Main", "Sub"}));
    // The pointers are kept because the test tells a rebuild from an update by the identity of the
    // strips, not by their content.
    const QList<LogicalChannelControl *> first = tab.strips();

    // A value, and the structure below a channel: the strips stay.
    rig.live->setValue(in(0, "gain"), -6.0);
    rig.live->setChildCount(Pxa::inputAddress(1), QStringLiteral("eq"), 3);
    QCOMPARE(tab.strips(), first);

    // A new preset in which output D takes the unused channel Fill: its strip
    // appears in its input position, and the old strips go later.
    QPointer<LogicalChannelControl> old = first.at(0);
    replaceRouting(*rig.live, {0, 2, 1, 2}, {0, 0, 0, 1});
    // The outputs now take inputs 0, 2, 1 and 2, so the used set grows from {0, 1} to {0, 1, 2}.
    // Fill comes third by its input number, although output 1 already takes it.
    QCOMPARE(stripNames(tab), (QStringList{"Main", "Sub", "Fill"}));
    QCOMPARE(stripAddresses(tab), (QList<TIAddr>{Pxa::inputAddress(0), Pxa::inputAddress(1), Pxa::inputAddress(2)}));
    // The old strip has to survive the replacement itself and go once the event loop runs, which
    // QTRY_VERIFY sees to. A strip deleted on the spot could vanish while one of its own signals
    // is still being handled.
    QVERIFY(old);
    QTRY_VERIFY(!old);

    // A new crossover preset list of the device rebuilds too.
    const QList<LogicalChannelControl *> second = tab.strips();
    // The preset is unchanged here, so the count stays at three and only the pointers can reveal
    // the rebuild.
    emit rig.manager->xoverPresetInfoListChanged();
    QCOMPARE(tab.strips().size(), 3);
    // No event loop has run since the signal, so the old strips, which go later, still occupy
    // their memory and a new one cannot land on the same address.
    QVERIFY(tab.strips().at(0) != second.at(0));

    // A channel taken away under the device.
    const QList<LogicalChannelControl *> third = tab.strips();
    // Inputs 0 and 1 remain. Outputs 1 and 3 were set to input 2, which no longer exists, so its
    // strip has to go.
    rig.live->setChildCount(TIAddr{"device"}, QStringLiteral("input"), 2);
    QVERIFY(tab.strips().at(0) != third.at(0));
    QCOMPARE(stripNames(tab), (QStringList{"Main", "Sub"}));
}

void TestDashboard::emptyHintNamesWhatTheDeviceAllows_data()
{
    QTest::addColumn<bool>("devicePreset");
    QTest::addColumn<QList<int>>("refs");
    QTest::addColumn<QString>("hint");
    // Output references to an input the preset does not hold use no channel
    // and leave no output free.
    const QList<int> free{255, 255, 255, 255};
    // Both lists leave the dashboard without strips, but an output set to 255 counts as free while
    // one set to 7 counts as occupied. That difference decides whether ADD CHANNEL is offered.
    const QList<int> taken{7, 7, 7, 7};
    QTest::newRow("device preset, free outputs")
        << true << free << "No channels configured.\nLoad DEVICE PRESET or ADD CHANNEL to get started...";
    QTest::newRow("device preset, no free output")
        << true << taken << "No channels configured.\nLoad DEVICE PRESET to get started...";
    QTest::newRow("no device preset, free outputs")
        << false << free << "No channels configured.\nADD CHANNEL to get started...";
    QTest::newRow("no device preset, no free output")
        << false << taken
        << "No channels configured, and no output is free for one.\nReset the device's audio state to free its outputs.";
}

// The empty dashboard offers a device preset only when the device holds one,
// and a new channel only when an output is free for it.
void TestDashboard::emptyHintNamesWhatTheDeviceAllows()
{
    QFETCH(bool, devicePreset);
    QFETCH(QList<int>, refs);
    QFETCH(QString, hint);
    DemoAmp2 rig(m_registry.get(), routed(refs, {0, 0, 0, 0}));
    QVERIFY(rig.inStep());
    TabMain tab(rig.live.get(), rig.manager.get(), nullptr, nullptr);
    tab.resize(820, 560);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    if (devicePreset) {
        std::unique_ptr<Pxa::DPreset> stored(rig.live->clone());
        stored->setValue(TIAddr{"device", "name"}, QStringLiteral("Show"));
        rig.amp()->storePreset(Pxa::PresetInfoList::Index(1, true, 0), *stored);
        // The hint depends on the preset list read from the device, so the test demands that list
        // and waits up to five seconds for an entry before it looks at the text.
        rig.manager->addCategoryDemand({Pxl::AbstractSyncManager::PresetList});
        QTRY_VERIFY_WITH_TIMEOUT(!rig.device->presetListSyncer->presetList().entries().isEmpty(), 5000);
    }
    QVERIFY(tab.strips().isEmpty());
    QVERIFY(tab.emptyOverlay()->isActive());
    QTRY_COMPARE(tab.emptyOverlay()->hintText(), hint);
    QCOMPARE(tab.emptyOverlay()->findChild<QLabel *>()->text(), hint);
    // The row name becomes part of the file name. A run of blanks and commas turns into one
    // underscore, so "device preset, free outputs" ends as device_preset_free_outputs.
    SAVE_SCREENSHOT(&tab, QStringLiteral("dashboard_empty_hint_") + QString(QTest::currentDataTag()).replace(QRegularExpression("[ ,]+"), "_"));
}

void TestDashboard::emptyOverlayWithoutUsedChannels()
{
    DemoAmp2 rig(m_registry.get(), routed({255, 255, 255, 255}, {0, 0, 0, 0}));
    QVERIFY(rig.inStep());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tab = new TabMain(rig.live.get(), rig.manager.get(), nullptr, nullptr, &window);
    layout->addWidget(tab);
    window.resize(820, 560);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(tab->strips().isEmpty());
    QVERIFY(tab->emptyOverlay()->isActive());
    QVERIFY(tab->emptyOverlay()->isVisible());
    // The device holds no device preset: only a new channel is offered.
    QCOMPARE(tab->emptyOverlay()->findChild<QLabel *>()->text(),
             QStringLiteral("No channels configured.\nADD CHANNEL to get started..."));
    SAVE_SCREENSHOT(&window, QStringLiteral("dashboard_empty"));

    // A channel comes: the hint goes; the last channel goes: the hint is back.
    replaceRouting(*rig.live, {1, 1, 255, 255}, {0, 1, 0, 0});
    QCOMPARE(stripNames(*tab), QStringList{"Sub"});
    QVERIFY(!tab->emptyOverlay()->isActive());
    QVERIFY(!tab->emptyOverlay()->isVisible());
    // Nothing waits between the replacement and the checks, so the tab has to update its strips
    // and overlay within the call.
    replaceRouting(*rig.live, {255, 255, 255, 255}, {0, 0, 0, 0});
    QVERIFY(tab->strips().isEmpty());
    QVERIFY(tab->emptyOverlay()->isActive());

    // A preset without any channel.
    rig.live->setChildCount(TIAddr{"device"}, QStringLiteral("input"), 0);
    QVERIFY(tab->strips().isEmpty());
    QVERIFY(tab->emptyOverlay()->isActive());
}

void TestDashboard::stripRequestsAreForwarded()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}, {0, 1, 0, 0}));
    QVERIFY(rig.inStep());
    TabMain tab(rig.live.get(), rig.manager.get(), nullptr, nullptr);
    QSignalSpy open(&tab, &TabMain::openTabRequested);
    QSignalSpy input(&tab, &TabMain::inputSettingsRequested);
    QSignalSpy output(&tab, &TabMain::outputSettingsRequested);
    QSignalSpy speaker(&tab, &TabMain::changeSpeakerPresetRequested);

    // Inputs 0 to 2 are all in use, so strip 1 stands for input 1. The signals are emitted by
    // hand: the test covers the wiring from strip and footer to the tab, not the controls that
    // normally start it.
    LogicalChannelControl *strip = tab.strips().at(1);
    emit strip->openTabRequested(Pxa::inputAddress(1));
    auto *footer = strip->findChild<ChannelFooterWidget *>(QStringLiteral("chanFooter"));
    emit footer->inputSettingsRequested();
    emit footer->outputSettingsRequested();
    emit footer->changeSpeakerPresetRequested(Pxa::inputAddress(1));
    // Default connections within one thread call straight through, so nothing has to wait here. A
    // count of exactly 1 also rules out a doubled connection.
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).value<TIAddr>(), Pxa::inputAddress(1));
    QCOMPARE(input.count(), 1);
    QCOMPARE(output.count(), 1);
    QCOMPARE(speaker.count(), 1);
    QCOMPARE(speaker.at(0).at(0).value<TIAddr>(), Pxa::inputAddress(1));
}

void TestDashboard::monitoringReachesTheStrips()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 0, 1, 2}, {0, 1, 0, 0}));
    QVERIFY(rig.inStep());
    TabMain tab(rig.live.get(), rig.manager.get(), nullptr, nullptr);
    // Strip 2 stands for input 2. It is muted before the levels arrive, so "Muted" has to win over
    // a signal that is present.
    rig.live->setValue(in(2, "mute"), true);

    MonitoringPayload monitoring;
    monitoring.inputs = QVector<float>(12, 0.1f);
    monitoring.outputs = {0.5f, 0.25f, 0.125f, 1.0f};
    const Pxa::MonitoringData data(monitoring.bytes());
    tab.updateMonitoring(data, QVector<float>(12, 0.1f));
    const auto signalText = [&tab](int strip) {
        return tab.strips().at(strip)->findChild<QLabel *>(QStringLiteral("signalLabel"))->text();
    };
    QCOMPARE(signalText(2), QStringLiteral("Muted"));
    // Strip 0 gets the same input level of 0.1 without a mute, so the text cannot come from the
    // level alone.
    QVERIFY(signalText(0) != QStringLiteral("Muted"));
}

void TestDashboard::fourChannels()
{
    DemoAmp2 rig(m_registry.get(), routed({0, 1, 2, 3}, {0, 0, 0, 0}));
    QVERIFY(rig.inStep());
    QWidget window;
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // This tab gets an ActionManager; the other tests pass null in its place, so TabMain has to
    // work with and without one.
    auto *tab = new TabMain(rig.live.get(), rig.manager.get(), nullptr, &actions, &window);
    layout->addWidget(tab);
    window.resize(1000, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(tab->strips().size(), 4);
    for (LogicalChannelControl *strip : tab->strips())
        QVERIFY(strip->isVisible());
    SAVE_SCREENSHOT(&window, QStringLiteral("dashboard_4channels"));
    SAVE_SCREENSHOT(tab->strips().at(0), QStringLiteral("strip"));
}

} // namespace DashboardTest

using DashboardTest::TestDashboard;

// The class is defined in a .cpp file, so its moc output is included below to supply the code that
// Q_OBJECT declares. The macro gets the plain class name through the using declaration.
HALCYRA_WIDGET_TEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
