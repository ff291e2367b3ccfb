/*
 * Checks how a meter widget turns one input channel into a main meter and a row of output meters.
 * init() connects a demo amplifier and rewrites its live preset so that input 0 feeds outputs 0
 * and 3. The widget becomes active once it has both a channel address that the preset knows and a
 * sync manager. From then on the preset decides which output meters exist and which colours they
 * show, while the levels are pushed in through setLevels().
 */
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>
#include <vector>

#include "common/meters/levelmeter.h"
#include "common/style/applicationiconprovider.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "cuscon/meters/cusconmeterwidget.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconstore.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace CusConMeterWidgetTest {

namespace {

const Pxa::TIAddr input0{"device", "input", 0};

Pxa::TIAddr outputAddress(int o)
{
    return Pxa::TIAddr{"device", "output", o};
}

// Whether the meter shows the muted colour set.
bool showsMuted(const LevelMeter *meter)
{
    return meter->lowColour() == GlobalStyleParams::instance()->meterLevelMuteLow();
}

} // namespace

class TestCusConMeterWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outputMetersFollowTheChannelsOutputs();
    void levelsComeFromTheChannelsMonitoringValues_data();
    void levelsComeFromTheChannelsMonitoringValues();
    void muteInThePresetTurnsTheColours();
    void channelMissingInThePresetLeavesTheMeterInactive();
    void styleSheetSizesPlaceTheMeters();

private:
    // Null until the manager has a sync manager of this type for the device; preset() uses it
    // unchecked, so init() waits for it first.
    Pxl::SyncManagerAmp2 *syncManager() const;
    Pxa::DPreset *preset() const;
    // Input 0 feeds output 0 (component channel 0) and output 3 (channel 3).
    void routeInput0ToTwoOutputs();

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestCusConMeterWidget::initTestCase()
{
    Pxl::registerMetaTypes();
    GlobalStyleParams::setStyle(QString(), QString(), new ApplicationIconProvider);
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConMeterWidget::init()
{
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    m_devices = demoAmplifiers(m_registry.get(), m_manager.get(), 1);
    // Sync manager and live preset appear only while the event loop runs. Routing writes into that
    // preset, so it must not start earlier; if the wait fails, init() returns and Qt Test does not
    // run the test function.
    QTRY_VERIFY(syncManager() && syncManager()->livePreset());
    routeInput0ToTwoOutputs();
}

void TestCusConMeterWidget::cleanup()
{
    // The manager is told to stop and destroyed before the devices it works with.
    m_manager->onAboutToQuit();
    m_manager.reset();
    m_devices.clear();
}

Pxl::SyncManagerAmp2 *TestCusConMeterWidget::syncManager() const
{
    return qobject_cast<Pxl::SyncManagerAmp2 *>(m_manager->syncManager(m_devices.front().get()));
}

Pxa::DPreset *TestCusConMeterWidget::preset() const
{
    return syncManager()->livePreset();
}

void TestCusConMeterWidget::routeInput0ToTwoOutputs()
{
    Pxa::DPreset *p = preset();
    // Starts from the mock device's own preset, so that the outputs looked up below exist. The
    // cast relies on demoAmplifiers() having made this device type.
    p->copyFrom(*static_cast<Pxl::Amp2MockDevice *>(m_devices.front().get())->livePreset(), true);
    // Runs up to the first output address missing in the preset. Each output is taken off its
    // input with 255 and cleared of mute and solo, so no earlier setting colours a meter.
    for (int o = 0; p->exists(outputAddress(o)); ++o) {
        p->setValue(outputAddress(o).child(QStringLiteral("input-ref")), 255);
        p->setValue(outputAddress(o).child(QStringLiteral("mute")), false);
        p->setValue(outputAddress(o).child(QStringLiteral("solo")), false);
    }
    // The channel id equals the output number, which leaves channels 1 and 2 empty between the two
    // used ones.
    for (int o : {0, 3}) {
        p->setValue(outputAddress(o).child(QStringLiteral("input-ref")), 0);
        p->setValue(outputAddress(o).child(QStringLiteral("speaker-component-channel-id")), o);
    }
    p->setValue(input0.child(QStringLiteral("mute")), false);
    p->setValue(input0.child(QStringLiteral("solo")), false);
}

void TestCusConMeterWidget::outputMetersFollowTheChannelsOutputs()
{
    CusConMeterWidget meter;
    meter.resize(300, 80);
    meter.show();
    QVERIFY(!meter.isEnabled());
    meter.setChannelAddress(input0);
    // The address alone is not enough, since there is no preset yet to look it up in.
    QVERIFY(!meter.isActive());
    meter.setSyncManager(syncManager());
    QVERIFY(meter.isActive());
    QVERIFY(meter.isEnabled());

    // Component channels 0 and 3: four meters, the two between without an output.
    QCOMPARE(meter.outputAddresses(),
             (QList<Pxa::TIAddr>{outputAddress(0), Pxa::TIAddr(), Pxa::TIAddr(), outputAddress(3)}));
    SAVE_SCREENSHOT(&meter, QStringLiteral("cuscon_meter_four_outputs"));

    // Output 3 leaves the channel: the meters shrink at the preset's next change.
    preset()->setValue(outputAddress(3).child(QStringLiteral("input-ref")), 255);
    // Emitted by hand: the meter list is rebuilt on this signal. With output 3 gone the highest
    // channel is 0, so the two empty places vanish too.
    emit preset()->presetChanged();
    QCOMPARE(meter.outputAddresses(), QList<Pxa::TIAddr>{outputAddress(0)});
    QCOMPARE(meter.outputMeters().size(), 1);
    // The main meter's 22, a gap of 3, then one output meter of 6 with its spacing of 1: 32 at a
    // scale of 1.
    QCOMPARE(meter.reservedMeterHeight(), PxaGui::px(22) + PxaGui::px(3) + PxaGui::px(1 + 6));
}

void TestCusConMeterWidget::levelsComeFromTheChannelsMonitoringValues_data()
{
    QTest::addColumn<int>("inputMeterCount");
    QTest::addColumn<double>("mainLevel");
    // Input 0 is analog 1, the first of the twelve input meters.
    QTest::newRow("twelve input meters") << 12 << 20.0 * std::log10(0.5);
    // With only eight input meters the channel has no reading of its own, and the main meter must
    // stay at its floor of -60 instead of showing the first value. With twelve, 0.5 gives about
    // -6.02 dB.
    QTest::newRow("eight input meters") << 8 << -60.0;
}

void TestCusConMeterWidget::levelsComeFromTheChannelsMonitoringValues()
{
    QFETCH(int, inputMeterCount);
    QFETCH(double, mainLevel);
    CusConMeterWidget meter;
    meter.setChannelAddress(input0);
    meter.setSyncManager(syncManager());

    MonitoringPayload payload;
    // The other inputs carry 0.01, which is -40 dB, so a reading taken from the wrong one would be
    // noticed.
    payload.inputs = QVector<float>(inputMeterCount, 0.01f);
    payload.inputs[0] = 0.5f;
    // Outputs 1 and 2 are loud but not fed by input 0; their meters must stay at -60 all the same.
    payload.outputs = {0.1f, 0.9f, 0.9f, 0.25f};
    payload.inputStatus = true;
    payload.channelInputTypes[0] = 3;
    const Pxa::MonitoringData data(payload.bytes());
    QVERIFY(data.valid);
    meter.setLevels(data.firstValues(), data.secondValues(), data);

    QCOMPARE(meter.mainMeter()->currentLevel(), mainLevel);
    const QList<LevelMeter *> outs = meter.outputMeters();
    QCOMPARE(outs.size(), 4);
    // 0.1 has no exact float form, so the expected level starts from the same rounded float. 0.25
    // and 0.5 are exact and can be written as doubles.
    QCOMPARE(outs.at(0)->currentLevel(), 20.0 * std::log10(double(0.1f)));
    QCOMPARE(outs.at(1)->currentLevel(), -60.0);
    QCOMPARE(outs.at(2)->currentLevel(), -60.0);
    QCOMPARE(outs.at(3)->currentLevel(), 20.0 * std::log10(0.25));
}

void TestCusConMeterWidget::muteInThePresetTurnsTheColours()
{
    CusConMeterWidget meter;
    meter.setChannelAddress(input0);
    meter.setSyncManager(syncManager());
    // These pointers are used to the end of the test. Mute changes leave the routing alone, so the
    // meters must be recoloured, not replaced.
    const QList<LevelMeter *> outs = meter.outputMeters();
    QVERIFY(!showsMuted(meter.mainMeter()));
    QVERIFY(!showsMuted(outs.at(0)));
    QVERIFY(!showsMuted(outs.at(3)));

    // The colours must turn within setValue() itself; unlike the routing test, nothing emits
    // presetChanged() here.
    preset()->setValue(input0.child(QStringLiteral("mute")), true);
    QVERIFY(showsMuted(meter.mainMeter()));
    // A muted input silences every output it feeds.
    QVERIFY(showsMuted(outs.at(0)));

    preset()->setValue(input0.child(QStringLiteral("mute")), false);
    QVERIFY(!showsMuted(meter.mainMeter()));
    QVERIFY(!showsMuted(outs.at(0)));
    // A muted output turns its own meter only; the input and its other output keep their colours.
    preset()->setValue(outputAddress(3).child(QStringLiteral("mute")), true);
    QVERIFY(!showsMuted(meter.mainMeter()));
    QVERIFY(!showsMuted(outs.at(0)));
    QVERIFY(showsMuted(outs.at(3)));

    // A meter that left the device follows it no more.
    meter.setSyncManager(nullptr);
    // The meters survive the loss of the sync manager and keep their last colours, so output 3
    // still looks muted after the preset unmutes it.
    preset()->setValue(outputAddress(3).child(QStringLiteral("mute")), false);
    QVERIFY(showsMuted(outs.at(3)));
}

void TestCusConMeterWidget::channelMissingInThePresetLeavesTheMeterInactive()
{
    CusConMeterWidget meter;
    // Manager first, address second: the reverse of the other tests.
    meter.setSyncManager(syncManager());
    meter.setChannelAddress(Pxa::TIAddr{"device", "input", 99});
    QVERIFY(!meter.isActive());
    QVERIFY(!meter.isEnabled());
    QVERIFY(meter.outputMeters().isEmpty());
    MonitoringPayload payload;
    // All inputs carry 0.5, so any reading taken for the unknown channel would lift the meter off
    // -60.
    payload.inputs = QVector<float>(12, 0.5f);
    const Pxa::MonitoringData data(payload.bytes());
    meter.setLevels(data.firstValues(), data.secondValues(), data);
    QCOMPARE(meter.mainMeter()->currentLevel(), -60.0);
}

void TestCusConMeterWidget::styleSheetSizesPlaceTheMeters()
{
    CusConMeterWidget meter;
    // Qt applies qproperty values when the widget is polished, at the latest when it is shown, so
    // the sizes are read after the window is exposed.
    meter.setStyleSheet(QStringLiteral("CusConMeterWidget { qproperty-widthOutMeter: 10; }"));
    meter.setChannelAddress(input0);
    meter.setSyncManager(syncManager());
    meter.resize(300, 120);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QCOMPARE(meter.widthOutMeter(), 10);
    const QList<LevelMeter *> outs = meter.outputMeters();
    QCOMPARE(outs.size(), 4);
    const int top = meter.mainMeter()->geometry().top();
    QCOMPARE(meter.mainMeter()->height(), PxaGui::px(22));
    // Output meter i starts 22 + 3 + i * 11 below the top of the main meter: 25 for the first and
    // 58 for the fourth, at a scale of 1.
    for (int i = 0; i < outs.size(); ++i) {
        QCOMPARE(outs.at(i)->height(), PxaGui::px(10));
        QCOMPARE(outs.at(i)->geometry().top(), top + PxaGui::px(22 + 3 + i * (10 + 1)));
        QCOMPARE(outs.at(i)->geometry().left(), meter.mainMeter()->geometry().left());
        QCOMPARE(outs.at(i)->width(), meter.mainMeter()->width());
    }
    // 22 + 3 + 4 * 11 = 69 at a scale of 1. The parts are scaled one by one and then added, so
    // rounding applies to each.
    QCOMPARE(meter.reservedMeterHeight(), PxaGui::px(22) + PxaGui::px(3) + 4 * PxaGui::px(1 + 10));
    SAVE_SCREENSHOT(&meter, QStringLiteral("cuscon_meter_wide_outputs"));
}

} // namespace CusConMeterWidgetTest

using CusConMeterWidgetTest::TestCusConMeterWidget;

HALCYRA_WIDGET_TEST_MAIN(TestCusConMeterWidget)
#include "tst_cusconmeterwidget.moc"
