/*
 * Checks the output meter grid of a channel tab: which output a meter shows, what its mute button
 * changes and how the footer buttons keep in step. Before each test a demo amplifier is built and
 * a sync manager reads its preset into a live preset. The tests put a grid and a footer on that
 * live preset and call rebuild() after the routing is set. A mute click then travels from the
 * button to the live preset and through the manager to the device, while monitoring messages reach
 * the grid through a connection the test makes itself. The last test drops the demo amplifier and
 * runs the same paths over an emulated link, where the payloads themselves can be compared.
 */
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QtTest>
#include <memory>

#include "common/meters/levelmeter.h"
#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/meters/logicalchanneloutputmeterscalewidget.h"
#include "controller/meters/logicalchanneloutputmeterwidget.h"
#include "controller/outputgrid/outputmetergridwidget.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxl/core/metatypes.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace OutputMeterGridTest {

using Pxa::TIAddr;
using Pxl::AbstractSyncManager;
using TarnixCon::ChannelFooterWidget;
using TarnixCon::LogicalChannelOutputMeterWidget;
using TarnixCon::OutputMeterGridWidget;

namespace {

const TIAddr input0{"device", "input", 0};

// Outputs count from 0 in addresses but from 1 in the footer: output(2) belongs to the button text
// "OUT 3".
TIAddr output(int i)
{
    return TIAddr{"device", "output", i};
}

TIAddr muteOf(int i)
{
    return output(i).child(QStringLiteral("mute"));
}

// Answers every key with the same speaker preset.
class FixedProvider : public Pxa::XoverPresetInfoProvider
{
public:
    // Takes one category per way. The list's length matters as much as its values, because the
    // grid compares the number of ways with its number of meters.
    explicit FixedProvider(QVector<int> categories) { info.channelCategories = std::move(categories); }
    Pxa::XoverPresetInfoList::Info xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &) const override
    {
        return info;
    }
    Pxa::XoverPresetInfoList::Info info;
};

// A channel tab's lower part: the grid over its footer.
struct GridView
{
    // Parent of the grid and the footer, which it deletes; the two raw pointers below are valid as
    // long as the view lives.
    QWidget window;
    OutputMeterGridWidget *grid;
    ChannelFooterWidget *footer;

    // Wires up the widgets but leaves the meters to the test, which calls rebuild() with a
    // provider once the routing in the preset is as wanted.
    GridView(Pxa::DPreset *preset, bool muteButtons)
    {
        // As in a channel tab: the meters on the right, the footer below across the whole width.
        auto *layout = new QVBoxLayout(&window);
        auto *row = new QHBoxLayout;
        grid = new OutputMeterGridWidget(&window);
        footer = new ChannelFooterWidget(&window);
        row->addStretch(1);
        row->addWidget(grid);
        layout->addLayout(row, 1);
        layout->addWidget(footer);
        // The grid gets the footer itself, so a rebuild can also renew the footer's output
        // buttons.
        grid->setContext(preset, input0, footer, muteButtons);
        footer->setChannel(input0, true);
        footer->setSpeakerPresetName(QStringLiteral("Line 12 (Flown)"));
        footer->setInputText(QStringLiteral("Analog 1"));
        window.resize(900, 340);
    }

    int count() const { return grid->meters().size(); }
    // The pointers from meter() and muteButton() last only until a rebuild drops that meter. The
    // index must be below count().
    LogicalChannelOutputMeterWidget *meter(int i) const { return grid->meters().at(i).meter; }
    QPushButton *muteButton(int i) const { return grid->meters().at(i).muteButton; }
    QStringList footerTexts() const
    {
        QStringList texts;
        for (const QPushButton *b : footer->outputButtons())
            texts << b->text();
        return texts;
    }
};

// Finds a bar inside a meter by its object name. An unknown name gives null, and the callers use
// the result unchecked, so renaming a bar in the meter widget means changing the names here.
LevelMeter *meterPart(QWidget *meter, const char *name)
{
    return meter->findChild<LevelMeter *>(QLatin1String(name));
}

} // namespace

class TestOutputMeterGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void metersFollowTheChannelsOutputs();
    void wayWithoutOutputGetsNoAddress();
    void withoutMuteButtonsTheRowStaysEmpty();
    void externalMutes_data();
    void externalMutes();
    void muteClickReachesTheDemoAmplifier();
    void monitoringOfTheDemoAmplifierMovesTheMeters();
    void footerButtonsFollowTheMeters();
    void emulatedAmplifierEditsNotificationsAndMonitoring();

private:
    // Input 0 feeds the outputs, output outputs[k] carrying way k.
    void route(const QVector<int> &outputs);

    // Created once in initTestCase() and shared by all tests; the members below are renewed for
    // each test.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<LinkTimingGuard> m_timing;
    std::unique_ptr<Pxa::MockDevice> m_device;
    std::unique_ptr<Pxa::DPreset> m_live;
    // Works on m_live and m_device through plain pointers, so it has to go before both of them.
    std::unique_ptr<Pxl::SyncManagerAmp2> m_manager;
};

void TestOutputMeterGrid::initTestCase()
{
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    // The meters' clock stands still at 0, so no time passes between two updates and the levels
    // don't depend on how fast the test runs.
    LevelMeter::setClock([]() { return qint64(0); });
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Leaves m_live in sync with a demo amplifier that has input 0 on outputs 0 to 3, way k on output
// k.
void TestOutputMeterGrid::init()
{
    // Set up before the device and the manager and released after them in cleanup(), so both spend
    // their whole life under the shortened timing.
    m_timing = std::make_unique<LinkTimingGuard>(Pxa::LinkTiming::shrunk(10));
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 2, 0, 0);
    m_device = builder.build();
    m_device->setResponseDelay(1);
    // The amplifier runs input 0 on all four outputs, none muted. Routing
    // changes are not live values: they reach a running amplifier only as a
    // whole preset, so the tests that talk to it route before it is read.
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(m_device.get());
    // Works on a copy and hands it back in one piece with setLivePreset(), before the manager
    // exists and starts reading.
    std::unique_ptr<Pxa::DPreset> running(amp->livePreset()->clone());
    // The outputs are freed first, so nothing of the default routing is left when input 0 takes
    // them.
    Pxl::releaseOutputs(*running, {0, 1, 2, 3}, {});
    Pxl::assignOutputsToInput(*running, 0, {0, 1, 2, 3}, false);
    for (int o = 0; o < 4; ++o)
        running->setValue(muteOf(o), false);
    amp->setLivePreset(*running);
    m_live.reset(m_registry->createPreset(4001));
    m_manager = std::make_unique<Pxl::SyncManagerAmp2>(m_live.get(), m_device.get(), m_registry->modelLimits());
    // Monitoring is asked for here as well, since one test waits for the demo amplifier's
    // monitoring messages.
    m_manager->addCategoryDemand({AbstractSyncManager::Connection, AbstractSyncManager::PresetList, AbstractSyncManager::Preset,
                                  AbstractSyncManager::Monitoring});
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->categorySyncState(AbstractSyncManager::Preset),
                              AbstractSyncManager::InSync, 5000);
    // InSync alone doesn't tell which preset was read; four outputs on input 0 show that it is the
    // one prepared above.
    QCOMPARE(Pxl::outputAddrsByComponentChannel(*m_live, input0).size(), 4);
}

// May run twice for one test: the emulated test calls it at its start and Qt Test calls it again
// at the end. The null check and the resets make the second run do nothing.
void TestOutputMeterGrid::cleanup()
{
    if (m_manager)
        m_manager->stopPulsing();
    // The manager first, as it points to the live preset and the device.
    m_manager.reset();
    m_live.reset();
    m_device.reset();
    m_timing.reset();
}

// The position in the list is the way: route({2, 0, 1}) puts way 0 on output 2, way 1 on output 0
// and way 2 on output 1. Outputs not listed end up free. Only the live preset changes, so the grid
// needs a rebuild() afterwards.
void TestOutputMeterGrid::route(const QVector<int> &outputs)
{
    Pxl::releaseOutputs(*m_live, {0, 1, 2, 3}, outputs);
    Pxl::assignOutputsToInput(*m_live, 0, outputs, false);
}

void TestOutputMeterGrid::metersFollowTheChannelsOutputs()
{
    GridView view(m_live.get(), true);
    // Way i has category i + 1, so the text in each meter tells which way it took.
    const FixedProvider provider({1, 2, 3});
    route({2, 0, 1});
    view.grid->rebuild(provider);
    view.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));

    // Way order: way 0 on output 2, way 1 on output 0, way 2 on output 1.
    QCOMPARE(view.count(), 3);
    const QVector<int> outputs{2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(view.meter(i)->outputAddress(), output(outputs.at(i)));
        QVERIFY(view.meter(i)->isEnabled());
        QCOMPARE(meterPart(view.meter(i), "levelMeter")->inlineText(), Pxl::outputCategoryName(uint(i + 1)));
        QVERIFY(view.muteButton(i)->isVisible());
        QCOMPARE(view.muteButton(i)->property("ver4_style").toString(), QStringLiteral("mute"));
        QCOMPARE(view.muteButton(i)->size(), PxaGui::UiScaler::size(QSize(21, 21)));
    }
    QCOMPARE(view.footerTexts(), (QStringList{"OUT 3", "OUT 1", "OUT 2"}));
    // Meter i stands in column i + 1, its button below it in row 1. The third meter therefore owns
    // column 3.
    auto *layout = qobject_cast<QGridLayout *>(view.grid->layout());
    QCOMPARE(layout->columnMinimumWidth(3), PxaGui::px(41));
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_threeways"));

    // Down to two outputs: the third meter goes with its button and column.
    QPointer<LogicalChannelOutputMeterWidget> third = view.meter(2);
    QPointer<QPushButton> thirdButton = view.muteButton(2);
    route({2, 0});
    const FixedProvider twoWays({1, 2});
    view.grid->rebuild(twoWays);
    QCOMPARE(view.count(), 2);
    QVERIFY(third.isNull());
    QVERIFY(thirdButton.isNull());
    // QGridLayout keeps a column's minimum width even when the column is empty; unless it is set
    // back to 0, a gap of 41 scaled pixels would stay beside the remaining meters.
    QCOMPARE(layout->columnMinimumWidth(3), 0);
    QCOMPARE(layout->itemAtPosition(0, 3), nullptr);
    QCOMPARE(layout->itemAtPosition(1, 3), nullptr);
    QCOMPARE(view.footerTexts(), (QStringList{"OUT 3", "OUT 1"}));
    // The speaker preset's three ways no longer match two meters.
    view.grid->rebuild(provider);
    QCOMPARE(meterPart(view.meter(0), "levelMeter")->inlineText(), QStringLiteral("???"));
    QCOMPARE(meterPart(view.meter(1), "levelMeter")->inlineText(), QStringLiteral("???"));

    // No outputs: no meters, the scale stays.
    route({});
    view.grid->rebuild(provider);
    QCOMPARE(view.count(), 0);
    QVERIFY(view.footer->outputButtons().isEmpty());
    QVERIFY(view.grid->scaleWidget()->isVisible());
    QCOMPARE(layout->columnMinimumWidth(1), 0);
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_nooutputs"));
}

void TestOutputMeterGrid::wayWithoutOutputGetsNoAddress()
{
    GridView view(m_live.get(), true);
    // Two ways, but the only output carries way 1.
    route({3});
    // route({3}) made output 3 carry way 0; this moves it to way 1, and way 0 is left without an
    // output.
    m_live->setValue(output(3).child(QStringLiteral("speaker-component-channel-id")), 1);
    view.grid->rebuild(FixedProvider({1, 2}));

    // The number of meters follows the outputs, not the ways: one output gives one meter. That
    // meter stands for way 0, which no output carries, hence the empty address.
    QCOMPARE(view.count(), 1);
    QVERIFY(view.meter(0)->outputAddress().isEmpty());
    QVERIFY(!view.meter(0)->isEnabled());
    QCOMPARE(meterPart(view.meter(0), "levelMeter")->inlineText(), QStringLiteral("???"));
    QCOMPARE(view.footerTexts(), QStringList{"OFF"});
    // A meter without output always shows muted.
    view.grid->setExternalMutes({false});
    QVERIFY(view.meter(0)->isMuted());
    // Its button edits nothing.
    view.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QTest::mouseClick(view.muteButton(0), Qt::LeftButton);
    // Output 3 is the only output of the input and began unmuted in init(), so an edit that went
    // to the wrong way would show here.
    QCOMPARE(m_live->value(muteOf(3)).toBool(), false);
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_waywithoutoutput"));
}

void TestOutputMeterGrid::withoutMuteButtonsTheRowStaysEmpty()
{
    GridView view(m_live.get(), false);
    route({0, 1});
    view.grid->rebuild(FixedProvider({1, 2}));
    view.window.show();
    // Children of a hidden window are never visible, so the checks on the buttons prove something
    // only once the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    auto *layout = qobject_cast<QGridLayout *>(view.grid->layout());
    QCOMPARE(view.count(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!view.muteButton(i)->isVisible());
        // The button objects exist, but the layout has no item for them in row 1.
        QCOMPARE(layout->itemAtPosition(1, i + 1), nullptr);
    }
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_strip"));
    // Shrinking still works without placed button layouts.
    route({0});
    view.grid->rebuild(FixedProvider({1}));
    QCOMPARE(view.count(), 1);
}

void TestOutputMeterGrid::externalMutes_data()
{
    // The list handed to setExternalMutes(); the other columns hold what the three buttons and
    // meters must show afterwards.
    QTest::addColumn<QVector<bool>>("states");
    QTest::addColumn<bool>("buttonsEnabled");
    QTest::addColumn<QVector<bool>>("extMute");
    QTest::addColumn<QVector<bool>>("shownMuted");

    // Output 1 (way 1) is muted by itself.
    QTest::newRow("no states") << QVector<bool>{} << false << QVector<bool>{true, true, true}
                               << QVector<bool>{true, true, true};
    // Two states for three meters: the buttons are disabled and marked as with no states, but the
    // meters show unmuted, even the one whose output is muted by itself.
    QTest::newRow("wrong length") << QVector<bool>{true, true} << false << QVector<bool>{true, true, true}
                                  << QVector<bool>{false, false, false};
    // With a matching length a meter shows muted if either source mutes it: external {0, 0, 1} and
    // own {0, 1, 0} give {0, 1, 1}. The button's extMute property carries the external state
    // alone.
    QTest::newRow("one per meter") << QVector<bool>{false, false, true} << true
                                   << QVector<bool>{false, false, true} << QVector<bool>{false, true, true};
    QTest::newRow("none silenced") << QVector<bool>{false, false, false} << true
                                   << QVector<bool>{false, false, false} << QVector<bool>{false, true, false};
}

void TestOutputMeterGrid::externalMutes()
{
    QFETCH(QVector<bool>, states);
    QFETCH(bool, buttonsEnabled);
    QFETCH(QVector<bool>, extMute);
    QFETCH(QVector<bool>, shownMuted);

    GridView view(m_live.get(), true);
    route({0, 1, 2});
    // Set before the rebuild, so the button has to take its checked state from the preset when it
    // is built.
    m_live->setValue(muteOf(1), true);
    view.grid->rebuild(FixedProvider({1, 2, 3}));
    QVERIFY(view.muteButton(1)->isChecked());
    view.grid->setExternalMutes(states);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(view.muteButton(i)->isEnabled(), buttonsEnabled);
        QCOMPARE(view.muteButton(i)->property("extMute").toBool(), extMute.at(i));
        QCOMPARE(view.meter(i)->isMuted(), shownMuted.at(i));
    }
    // The tag is a plain char pointer; wrapped in a QByteArray it is compared by content instead
    // of by address.
    if (QByteArray(QTest::currentDataTag()) == "one per meter") {
        view.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view.window));
        SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_mutes"));
    }
}

// Doesn't call route(): the device must already know the routing, so the test uses the four
// outputs from init().
void TestOutputMeterGrid::muteClickReachesTheDemoAmplifier()
{
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(m_device.get());
    GridView view(m_live.get(), true);
    view.grid->rebuild(FixedProvider({1, 2, 3, 4}));
    // Four states for four meters keep the buttons enabled. With a list of another length they
    // would be disabled and the clicks below would do nothing.
    view.grid->setExternalMutes({false, false, false, false});
    view.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QCOMPARE(view.meter(3)->outputAddress(), output(3));

    // The last meter shows output 3: its button mutes output 3 on the device.
    QTest::mouseClick(view.muteButton(3), Qt::LeftButton);
    // The click changes the live preset at once, so a plain compare is enough; the device follows
    // through the manager later and has to be waited for.
    QCOMPARE(m_live->value(muteOf(3)).toBool(), true);
    QCOMPARE(m_live->value(muteOf(1)).toBool(), false);
    QTRY_COMPARE(amp->livePreset()->value(muteOf(3)).toBool(), true);
    QTRY_COMPARE(m_manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);

    // A change of the preset from elsewhere shows on the button, and a click
    // takes it back on the device.
    m_live->setValue(muteOf(1), true);
    QVERIFY(view.muteButton(1)->isChecked());
    QTRY_COMPARE(amp->livePreset()->value(muteOf(1)).toBool(), true);
    QTest::mouseClick(view.muteButton(1), Qt::LeftButton);
    QTRY_COMPARE(amp->livePreset()->value(muteOf(1)).toBool(), false);
}

void TestOutputMeterGrid::monitoringOfTheDemoAmplifierMovesTheMeters()
{
    GridView view(m_live.get(), true);
    view.grid->rebuild(FixedProvider({1, 2, 3, 4}));
    view.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));

    Pxa::MonitoringData last;
    // Connected before the spy, so the lambda has run by the time the spy records the same
    // message. It stores the data and feeds the grid in one go, which keeps the two comparable.
    QObject::connect(m_device.get(), &Pxa::Device::receivedMonitoringData, view.grid,
                     [&](Pxa::Device *, const Pxa::MonitoringData &data, int) {
                         last = data;
                         view.grid->updateMonitoring(data);
                     });
    QSignalSpy spy(m_device.get(), &Pxa::Device::receivedMonitoringData);
    QVERIFY(spy.wait(5000));
    QVERIFY(last.valid);
    // The RMS meter follows each message exactly; the level meter rises to it.
    for (int i = 0; i < 4; ++i) {
        // Output i's part of the message, 12 bytes long; byte 8, read as unsigned, is the value
        // the RMS meter shows unchanged.
        const QByteArray record = last.outputRecord(i);
        QCOMPARE(record.size(), 12);
        QCOMPARE(meterPart(view.meter(i), "rmsMeter")->currentLevel(), double(quint8(record.at(8))));
        // The second values are linear and the meter shows decibels: 0.5 becomes about -6.02. The
        // small margin absorbs rounding in the conversion.
        QVERIFY(meterPart(view.meter(i), "levelMeter")->currentLevel()
                >= 20.0 * std::log10(double(last.secondValues().at(i))) - 1e-6);
    }
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_monitoring"));
}

void TestOutputMeterGrid::footerButtonsFollowTheMeters()
{
    GridView view(m_live.get(), true);
    route({0, 1, 2});
    view.grid->rebuild(FixedProvider({1, 2, 3}));
    view.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));

    // Compares global positions, because meters and footer buttons have different parents. A
    // failing QCOMPARE leaves only this lambda: the test counts as failed but goes on with its
    // next step.
    const auto check = [&view]() {
        QCOMPARE(view.footer->outputButtons().size(), view.count());
        for (int i = 0; i < view.count(); ++i) {
            const int meterX = view.meter(i)->mapToGlobal(QPoint(0, 0)).x();
            // A button is as wide as a meter's column, 41 scaled pixels, and begins 10 scaled
            // pixels left of the meter.
            QCOMPARE(view.footer->outputButtons().at(i)->mapToGlobal(QPoint(0, 0)).x(), meterX - PxaGui::px(10));
            QCOMPARE(view.footer->outputButtons().at(i)->width(), PxaGui::px(41));
        }
    };
    // Until the layout has run, the meters have no proper positions to compare; different x values
    // show that it has.
    QTRY_VERIFY(view.meter(2)->x() > view.meter(1)->x());
    check();
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_footer"));

    // A wider window moves the grid.
    int x = view.grid->x();
    view.window.resize(1100, 340);
    // The stretch before the grid takes the extra width, so the grid keeps to the right and its x
    // grows.
    QTRY_VERIFY(view.grid->x() > x);
    check();

    // A taller window resizes it.
    const int height = view.grid->height();
    view.window.resize(1100, 420);
    QTRY_VERIFY(view.grid->height() > height);
    check();

    // The grid moved inside its window.
    x = view.grid->x();
    // The larger right margin pushes the grid to the left while the window keeps its size, so the
    // footer can't rely on window resizes alone.
    view.window.layout()->setContentsMargins(10, 10, 90, 10);
    QTRY_VERIFY(view.grid->x() < x);
    check();

    // Rebuilt while shown, at the same size: the buttons still stand under the meters.
    route({0, 1});
    view.grid->rebuild(FixedProvider({1, 2}));
    // No waiting here: the buttons must already be in place when rebuild() returns.
    check();
}

void TestOutputMeterGrid::emulatedAmplifierEditsNotificationsAndMonitoring()
{
    cleanup(); // the demo amplifier is not needed here
    std::unique_ptr<Pxa::DPreset> running = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    // Way 0 on output 0 and way 1 on output 2. From here on meter 1 means output 2, so mixing up
    // meter and output numbers would show.
    Pxl::assignOutputsToInput(*running, 0, {0, 2}, false);
    const QByteArray image = m_registry->binaryConverter()->binaryFromPreset(*running);

    Emu::EmulatedDeviceLink link(0x5A110177);
    link.emulated->setReadData(0x03, QByteArray(4, '\0'));
    // The preset in binary form, which the manager reads from the emulated device; it has to be
    // there before the sync begins.
    link.emulated->setReadData(0x06, image);
    MonitoringPayload monitoring;
    monitoring.inputs = QVector<float>(12, 0.1f);
    monitoring.outputs = {0.5f, 0.25f, 0.125f, 1.0f};
    monitoring.limiterArea = true;
    // One entry per output. The third number comes back on the RMS meter, and the first, a linear
    // factor, on the gain reduction meter. Output 2 is the only one with a factor below 1.
    monitoring.limiters = {{1.0f, 1.0f, 10}, {1.0f, 1.0f, 20}, {0.5f, 1.0f, 30}, {1.0f, 1.0f, 40}};
    link.emulated->setMonitoringPayload(0, monitoring.bytes());
    QVERIFY(link.start());
    const Pxa::DeviceData data = ::device(176, "1.2.0.0");
    link.emulated->setAnswerPayload(0x02,
                                    QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
    link.device->init(data, m_registry->binaryConverter(), m_registry->presetPreprocessorForDeviceType(176), 1, {},
                      new Pxa::PresetListSyncerAmp2(link.device));
    Pxa::DPreset *live = m_registry->createPreset(4001);
    // Owns the preset behind the plain pointer. Declared before the manager, so the manager is
    // destroyed first.
    std::unique_ptr<Pxa::DPreset> liveOwner(live);
    Pxl::SyncManagerAmp2 manager(live, link.device, m_registry->modelLimits());
    manager.addCategoryDemand({AbstractSyncManager::Connection, AbstractSyncManager::Preset, AbstractSyncManager::Monitoring});
    QTRY_COMPARE_WITH_TIMEOUT(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync,
                              10000);

    GridView view(live, true);
    view.grid->rebuild(FixedProvider({1, 2}));
    QObject::connect(link.device, &Pxa::Device::receivedMonitoringData, view.grid,
                     [&view](Pxa::Device *, const Pxa::MonitoringData &d, int) { view.grid->updateMonitoring(d); });
    view.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view.window));
    QCOMPARE(view.count(), 2);
    QCOMPARE(view.footerTexts(), (QStringList{"OUT 1", "OUT 3"}));

    // Monitoring: output 0 and output 2, whose peak limiter works.
    QTRY_COMPARE_WITH_TIMEOUT(meterPart(view.meter(1), "rmsMeter")->currentLevel(), 30.0, 5000);
    QCOMPARE(meterPart(view.meter(0), "rmsMeter")->currentLevel(), 10.0);
    // Hundredths of a decibel, rounded: 20 * log10(0.125) is -18.06 for the level, and 20 *
    // log10(0.5) is -6.02 for the gain reduction.
    QCOMPARE(qRound(meterPart(view.meter(1), "levelMeter")->currentLevel() * 100), -1806);
    QCOMPARE(qRound(meterPart(view.meter(1), "gainReductionMeter")->currentLevel() * 100), -602);

    // The user mutes output 2: the live command goes out on the wire.
    QTest::mouseClick(view.muteButton(1), Qt::LeftButton);
    QCOMPARE(live->value(muteOf(2)).toBool(), true);
    QTRY_VERIFY(!link.emulated->payloadsOfType(0x01, 16).isEmpty());
    // The expected bytes are built from the live preset after the click, so they already hold the
    // muted state.
    QCOMPARE(link.emulated->payloadsOfType(0x01, 16).last(), Pxa::liveValueRecord(muteOf(2), *live, false).bytes);

    // The device mutes output 0: the button follows.
    QVERIFY(!view.muteButton(0)->isChecked());
    // Takes the opposite way to the click: from the device through the manager into the live
    // preset, and from there to the button.
    link.emulated->sendNotification(0x01, Pxa::binaryValueRecord(muteOf(0), 1, false).bytes);
    QTRY_VERIFY(view.muteButton(0)->isChecked());
    SAVE_SCREENSHOT(&view.window, QStringLiteral("outputmetergrid_emulated"));
    // Stopped by hand, as this manager is a local one that cleanup() doesn't know.
    manager.stopPulsing();
}

} // namespace OutputMeterGridTest

using OutputMeterGridTest::TestOutputMeterGrid;

// The test class is declared in a .cpp file, so its moc output has to be included below; without
// it the class's meta-object code would be missing at link time.
HALCYRA_WIDGET_TEST_MAIN(TestOutputMeterGrid)
#include "tst_outputmetergrid.moc"
