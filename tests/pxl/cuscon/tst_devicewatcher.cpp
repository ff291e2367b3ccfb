/*
 * Checks what a DeviceWatcher reports for the inputs of one device when several custom controllers
 * act on them at once: summed delays and gains, joined mutes, listed EQ bands and the filter built
 * from them. Each case stores two definitions and their values on mock devices, adds the devices
 * to a DeviceManager, and lets a Manager create one syncer per controller for the watcher to read
 * from. Results may be read once both syncers are complete and in sync. The last test follows the
 * signals and listener counts through rescans, an offline device and an erase.
 */
#include <QtTest>

#include <complex>
#include <memory>
#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/request/submitcusconvaluerequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/devicewatcher.h"
#include "pxl/cuscon/manager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconvaluefixture.h"
#include "support/cusconstore.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Pxl::Cus::CusConEqBand;
using Pxl::Cus::DeviceSyncer;
using Pxl::Cus::DeviceWatcher;
using Pxl::Cus::Manager;

// Either outcome ends the wait, so a failed request does not run into the timeout. The macro
// itself does not tell success from failure.
#define WAIT_FOR(outcome) QTRY_COMPARE_WITH_TIMEOUT((outcome).finished + (outcome).failed, 1, 5000)

namespace {

const TIAddr deviceWatcherInput0{"device", "input", 0};
const TIAddr deviceWatcherInput1{"device", "input", 1};
const TIAddr input2{"device", "input", 2};
// No control is connected here, so this input shows what the watcher reports for an untouched
// channel.
const TIAddr input3{"device", "input", 3};

// The bands the EQ controls hold: two on the first controller, one on the second.
const EqBand toneLow = eqBand(100.0, Pxa::Bell, 0.7, -3.5, true);
// The last argument leaves this band inactive. It still counts as a band at its input, but it adds
// nothing to the filter curve.
const EqBand toneHigh = eqBand(8000.0, Pxa::HighShelf12, 1.0, 2.0, false);
const EqBand air = eqBand(2000.0, Pxa::Bell, 2.0, 4.0, true);

// The values of the two controllers on the watched device that a case sets.
struct Setting
{
    // The first member is the mute flag, the second the gain in dB; a value can be muted and still
    // carry a gain.
    CusConGainValue stageLevel{false, 0.0};
    int stageWait = 0;
    bool stageBypass = false;
    bool toneBypass = false;
    CusConGainValue sideTrim{false, 0.0};
    int sideLag = 0;
    bool lagBypass = false;
    bool hushMuted = false;
};

// What the watcher reports at one input.
struct Expected
{
    int delay = 0;
    double gain = 0.0;
    bool mute = false;
    // The active flags of the listed bands.
    QList<bool> bands;
};

} // namespace

// Test data columns are stored in QVariant, which needs the types declared to the meta-type
// system, and the macro has to stand at global scope.
Q_DECLARE_METATYPE(Setting)
Q_DECLARE_METATYPE(Expected)

// The watched device A and a second device B hold two controllers:
//   "Stage" over A and B: 0 Gain "Level" on A/in0 twice, A/in1 and B/in0;
//                         1 Delay "Wait" on A/in0; 2 EQ "Tone" (2 bands) on A/in0 twice.
//   "Side" on A only:     0 Gain "Trim" on A/in0; 1 Delay "Lag" on A/in0 twice and A/in1;
//                         2 EQ "Air" (1 band) on A/in1; 3 Mute "Hush" on A/in2.
class TestDeviceWatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void combinedValuesAtEachInput_data();
    void combinedValuesAtEachInput();
    void definitionsDecideKindsCountsAndReach();
    void signalsFollowTheControllers();

private:
    // Puts both definitions and their values on the mock devices. It runs before the devices are
    // added to the manager, so the first lists read from them already name both controllers.
    void install(const Setting &setting);
    // Routes output 2 from input 2 in A's program preset, muted or not.
    void routeHush(bool muted);
    void writeValues(Device *device, const CusConDefinition &definition, const CusConValues &values);
    // Waits until both controllers are whole and A's values are read.
    void waitLoaded(Manager &manager);
    // Valid between init() and cleanup(), while the vector holds both devices.
    Device *a() const { return m_devices.at(0).get(); }
    Device *b() const { return m_devices.at(1).get(); }

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<DeviceManager> m_deviceManager;
    std::vector<std::unique_ptr<MockDevice>> m_devices;
    QSharedPointer<CusConDefinition> m_stage;
    QSharedPointer<CusConDefinition> m_side;
};

void TestDeviceWatcher::initTestCase()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Runs before each test function and each data row, so no row sees definitions, values or routing
// left by another.
void TestDeviceWatcher::init()
{
    m_deviceManager = std::make_unique<DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    for (int i = 0; i < 2; ++i) {
        m_devices.push_back(builder.build());
        m_devices.back()->setResponseDelay(1);
    }
    // Connections name a device by its unique id, so the devices have to be built before the
    // definitions.
    const quint32 ua = a()->uniqueId();
    const quint32 ub = b()->uniqueId();

    m_stage = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    CusConCtlDefinition level;
    level.name = "Level";
    level.type = Pxa::Gain;
    // Naming input 0 twice is deliberate input for the sums: a Level of -3 dB counts there as -6
    // dB, at input 1 as -3 dB.
    level.connections = {{ua, deviceWatcherInput0}, {ua, deviceWatcherInput0}, {ua, deviceWatcherInput1}, {ub, deviceWatcherInput0}};
    CusConCtlDefinition wait;
    wait.name = "Wait";
    wait.type = Pxa::Delay;
    wait.connections = {{ua, deviceWatcherInput0}};
    CusConCtlDefinition tone;
    tone.name = "Tone";
    tone.type = Pxa::EqParametric;
    tone.connections = {{ua, deviceWatcherInput0}, {ua, deviceWatcherInput0}};
    // The bands reach the devices through defaultValues(), as install() changes only the bypass
    // flag of this control.
    tone.defaultValueEq = CusConEqValue({toneLow, toneHigh});
    // The order of these calls fixes the control indexes 0, 1 and 2 that install() and the affects
    // checks use.
    m_stage->addControl(level);
    m_stage->addControl(wait);
    m_stage->addControl(tone);

    m_side = QSharedPointer<CusConDefinition>::create(QStringLiteral("Side"), QColor(Qt::green));
    CusConCtlDefinition trim;
    trim.name = "Trim";
    trim.type = Pxa::Gain;
    trim.connections = {{ua, deviceWatcherInput0}};
    CusConCtlDefinition lag;
    lag.name = "Lag";
    lag.type = Pxa::Delay;
    lag.connections = {{ua, deviceWatcherInput0}, {ua, deviceWatcherInput0}, {ua, deviceWatcherInput1}};
    CusConCtlDefinition airEq;
    airEq.name = "Air";
    airEq.type = Pxa::EqParametric;
    airEq.connections = {{ua, deviceWatcherInput1}};
    airEq.defaultValueEq = CusConEqValue({air});
    CusConCtlDefinition hush;
    hush.name = "Hush";
    hush.type = Pxa::Mute;
    hush.connections = {{ua, input2}};
    // Indexes again follow the order of the calls: Trim 0, Lag 1, Air 2, Hush 3.
    m_side->addControl(trim);
    m_side->addControl(lag);
    m_side->addControl(airEq);
    m_side->addControl(hush);
}

void TestDeviceWatcher::cleanup()
{
    // The device manager holds plain pointers to the mock devices, so it is shut down and
    // destroyed before they are. The implicit order would be the reverse, because m_devices is
    // declared after it.
    m_deviceManager->onAboutToQuit();
    m_deviceManager.reset();
    m_devices.clear();
}

void TestDeviceWatcher::writeValues(Device *device, const CusConDefinition &definition, const CusConValues &values)
{
    // A failed QVERIFY returns from this helper alone. install() would carry on, which is why the
    // tests ask currentTestFailed() after calling it.
    QVERIFY(storeCusConValues(device, definition, values));
}

void TestDeviceWatcher::install(const Setting &setting)
{
    // Each definition is stored on all devices it connects to before any values are written: Stage
    // on A and B, Side on A.
    for (const auto &[definition, devices] :
         {std::make_pair(m_stage, std::vector<Device *>{a(), b()}), std::make_pair(m_side, std::vector<Device *>{a()})}) {
        for (Device *device : devices)
            QVERIFY(storeCusConDefinition(device, definition));
    }
    // Starting from the defaults keeps the EQ bands; only the fields a case varies are replaced.
    CusConValues stage = m_stage->defaultValues();
    // This bypasses the whole controller, while the flag on ctlValues[2] below bypasses the Tone
    // control alone.
    stage.isBypass = setting.stageBypass;
    stage.ctlValues[0].value = QVariant::fromValue(setting.stageLevel);
    stage.ctlValues[1].value = QVariant(setting.stageWait);
    stage.ctlValues[2].isBypass = setting.toneBypass;
    // Both devices of the stage controller hold the same values, or the syncer
    // would find them in conflict.
    writeValues(a(), *m_stage, stage);
    writeValues(b(), *m_stage, stage);
    // hushMuted is not written here. The state of the Mute control is set up in the preset by
    // routeHush().
    CusConValues side = m_side->defaultValues();
    side.ctlValues[0].value = QVariant::fromValue(setting.sideTrim);
    side.ctlValues[1].value = QVariant(setting.sideLag);
    side.ctlValues[1].isBypass = setting.lagBypass;
    writeValues(a(), *m_side, side);
}

// Sets up the preset so that a mute reported at input 2 can come from one place, the output it
// feeds. The sync manager is looked up by device, so the device must have been added to the device
// manager before this is called.
void TestDeviceWatcher::routeHush(bool muted)
{
    auto *sync = qobject_cast<SyncManagerAmp2 *>(m_deviceManager->syncManager(a()));
    QVERIFY(sync);
    DPreset *preset = sync->livePreset();
    QVERIFY(preset);
    // Takes over the device's own live preset first, so that the outputs addressed below exist in
    // the program's copy too.
    preset->copyFrom(*static_cast<Amp2MockDevice *>(a())->livePreset(), true);
    // Walks the outputs until the first missing index and takes each one off the inputs used here.
    // After that, output 2 is the one that refers to input 2.
    for (int o = 0; preset->exists(TIAddr{"device", "output", o}); ++o)
        preset->setValue(TIAddr{"device", "output", o}.child(QStringLiteral("input-ref")), 255);
    const TIAddr output2{"device", "output", 2};
    QVERIFY(preset->exists(output2));
    preset->setValue(output2.child(QStringLiteral("input-ref")), 2);
    preset->setValue(output2.child(QStringLiteral("speaker-component-channel-id")), 0);
    preset->setValue(output2.child(QStringLiteral("mute")), muted);
    // The input's own mute stays off in both cases, so what the watcher reports follows the mute
    // of output 2.
    preset->setValue(input2.child(QStringLiteral("mute")), false);
}

// Waits in the order in which the state builds up: the syncers appear, their definitions become
// whole, A's values arrive, then the values agree across the devices. A timeout returns from this
// helper alone, so callers check currentTestFailed() afterwards.
void TestDeviceWatcher::waitLoaded(Manager &manager)
{
    // The pointers fetched next are used without a null check, so both syncers have to exist
    // first. They are looked up by id, not by the display name.
    QTRY_VERIFY(manager.syncerByName(m_stage->id()) && manager.syncerByName(m_side->id()));
    DeviceSyncer *stage = manager.syncerByName(m_stage->id());
    DeviceSyncer *side = manager.syncerByName(m_side->id());
    QTRY_COMPARE(stage->definitionState(), Cus::Complete);
    QTRY_COMPARE(side->definitionState(), Cus::Complete);
    QTRY_COMPARE(stage->valueStateOfDevice(a()), Cus::InSync);
    QTRY_COMPARE(side->valueStateOfDevice(a()), Cus::InSync);
    QTRY_COMPARE(stage->valueState(), Cus::InSync);
    QTRY_COMPARE(side->valueState(), Cus::InSync);
}

void TestDeviceWatcher::combinedValuesAtEachInput_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<Expected>("at0");
    QTest::addColumn<Expected>("at1");
    QTest::addColumn<Expected>("at2");

    // Input 0: Level twice, Wait once, Tone twice, Trim once, Lag twice.
    // Input 1: Level once, Lag once, Air once. Input 2: Hush.
    Setting plain;
    plain.stageLevel = {false, -3.0};
    plain.stageWait = 96;
    plain.sideTrim = {false, 1.5};
    plain.sideLag = 10;
    // One pair of flags per connection: low band active, high band inactive, then the same again
    // for the second connection.
    const QList<bool> toneTwice{true, false, true, false};
    const QList<bool> toneOff{false, false, false, false};
    // Input 0 gets 96 + 2 * 10 = 116 of delay and 2 * -3.0 + 1.5 = -4.5 dB. Input 1 has Level and
    // Lag once each, so 10 and -3.0 dB.
    QTest::newRow("plain") << plain << Expected{96 + 2 * 10, 2 * -3.0 + 1.5, false, toneTwice}
                           << Expected{10, -3.0, false, {true}} << Expected{0, 0.0, false, {}};

    Setting mutedGain = plain;
    // A muted Level of 0 dB leaves 2 * 0.0 + 1.5 = 1.5 dB at input 0, yet both inputs report a
    // mute, so the mute is carried apart from the gain.
    mutedGain.stageLevel = {true, 0.0};
    QTest::newRow("gain muted at 0 dB") << mutedGain << Expected{116, 1.5, true, toneTwice}
                                        << Expected{10, 0.0, true, {true}} << Expected{0, 0.0, false, {}};

    Setting mutedTrim = plain;
    // One muted control is enough to mute the input, and its gain still counts: 2 * -10.5 - 2.0 =
    // -23.0 dB. Input 1 has no Trim connection and stays unmuted at -10.5 dB.
    mutedTrim.stageLevel = {false, -10.5};
    mutedTrim.sideTrim = {true, -2.0};
    QTest::newRow("mute of one connection") << mutedTrim << Expected{116, -23.0, true, toneTwice}
                                            << Expected{10, -10.5, false, {true}} << Expected{0, 0.0, false, {}};

    Setting bypassed = plain;
    // Wait, Level and Tone drop out together, which leaves 2 * 10 = 20 and 1.5 dB from Side at
    // input 0. The four Tone bands are still listed, all as inactive.
    bypassed.stageBypass = true;
    QTest::newRow("controller bypassed") << bypassed << Expected{20, 1.5, false, toneOff}
                                         << Expected{10, 0.0, false, {true}} << Expected{0, 0.0, false, {}};

    Setting lagBypassed = plain;
    // Lag alone drops out: 96 remains at input 0 and 0 at input 1. Trim, from the same controller,
    // still adds its 1.5 dB.
    lagBypassed.lagBypass = true;
    QTest::newRow("delay value bypassed") << lagBypassed << Expected{96, -4.5, false, toneTwice}
                                          << Expected{0, -3.0, false, {true}} << Expected{0, 0.0, false, {}};

    Setting toneBypassed = plain;
    // Bypassing one control leaves its neighbours alone: the bands turn inactive while delay and
    // gain keep the values of the plain case.
    toneBypassed.toneBypass = true;
    QTest::newRow("EQ value bypassed") << toneBypassed << Expected{116, -4.5, false, toneOff}
                                       << Expected{10, -3.0, false, {true}} << Expected{0, 0.0, false, {}};

    Setting hushed = plain;
    // The mute shows at input 2 alone; inputs 0 and 1 match the plain case.
    hushed.hushMuted = true;
    QTest::newRow("mute control muted") << hushed << Expected{116, -4.5, false, toneTwice}
                                        << Expected{10, -3.0, false, {true}} << Expected{0, 0.0, true, {}};
}

// The order matters: values are stored before the devices are added, and the preset is routed
// after that, when A has a sync manager. The watcher is created last here, with devices already
// known; signalsFollowTheControllers() covers the opposite order.
void TestDeviceWatcher::combinedValuesAtEachInput()
{
    QFETCH(Setting, setting);
    QFETCH(Expected, at0);
    QFETCH(Expected, at1);
    QFETCH(Expected, at2);
    install(setting);
    if (QTest::currentTestFailed())
        return;
    Manager manager(m_deviceManager.get());
    m_deviceManager->addDevice(a());
    m_deviceManager->addDevice(b());
    routeHush(setting.hushMuted);
    if (QTest::currentTestFailed())
        return;
    DeviceWatcher watcher(&manager, a());
    waitLoaded(manager);
    if (QTest::currentTestFailed())
        return;

    const QList<std::pair<TIAddr, Expected>> cases{{deviceWatcherInput0, at0}, {deviceWatcherInput1, at1}, {input2, at2}};
    for (const auto &[node, expected] : cases) {
        const QByteArray where = node.toString().toLatin1();
        QVERIFY2(watcher.cusConDelayAt(node) == expected.delay,
                 (where + ": delay " + QByteArray::number(watcher.cusConDelayAt(node))).constData());
        const Cus::CombinedGainMute combined = watcher.combinedCusConValueAt(node);
        // qFuzzyCompare() is of no use when one side is 0.0, and several cases expect exactly
        // that. Adding 1.0 to both sides keeps the comparison meaningful; none of the expected
        // gains is -1.0, which would bring the zero back.
        QVERIFY2(qFuzzyCompare(1.0 + combined.gain, 1.0 + expected.gain),
                 (where + ": gain " + QByteArray::number(combined.gain)).constData());
        QVERIFY2(combined.mute == expected.mute, (where + ": mute").constData());
        const QVector<CusConEqBand> bands = watcher.cusConEqBandsAt(node);
        QList<bool> active;
        for (const CusConEqBand &band : bands)
            active.append(band.second);
        QVERIFY2(active == expected.bands, (where + ": active bands").constData());
    }
    // The bands keep their parameters, in definition order, once per connection.
    const QVector<CusConEqBand> bands = watcher.cusConEqBandsAt(deviceWatcherInput0);
    QCOMPARE(bands.size(), 4);
    // Even positions are the low band and odd ones the high band, so the list runs low, high, low,
    // high.
    for (int i = 0; i < 4; ++i) {
        const EqBand &band = i % 2 ? toneHigh : toneLow;
        QCOMPARE(bands.at(i).first.freq, band.frequency);
        QCOMPARE(bands.at(i).first.type, band.eqType);
        QCOMPARE(bands.at(i).first.q, band.quality);
        QCOMPARE(bands.at(i).first.gain, band.gain);
    }
    // Nothing of the other device reaches the watched one's inputs.
    QCOMPARE(watcher.cusConDelayAt(input3), 0);
    QCOMPARE(watcher.combinedCusConValueAt(input3).gain, 0.0);
}

void TestDeviceWatcher::definitionsDecideKindsCountsAndReach()
{
    Setting plain;
    plain.stageLevel = {false, -3.0};
    install(plain);
    if (QTest::currentTestFailed())
        return;
    Manager manager(m_deviceManager.get());
    m_deviceManager->addDevice(a());
    m_deviceManager->addDevice(b());
    DeviceWatcher watcher(&manager, a());
    waitLoaded(manager);
    if (QTest::currentTestFailed())
        return;

    // Inputs with gain, delay or EQ controls give 2, the input with nothing but a Mute control
    // gives 1, and an input without connections gives 0.
    QCOMPARE(watcher.cusConControlKindAt(deviceWatcherInput0), 2);
    QCOMPARE(watcher.cusConControlKindAt(deviceWatcherInput1), 2);
    QCOMPARE(watcher.cusConControlKindAt(input2), 1);
    QCOMPARE(watcher.cusConControlKindAt(input3), 0);
    QVERIFY(watcher.hasCusConDelayAt(deviceWatcherInput0));
    QVERIFY(watcher.hasCusConDelayAt(deviceWatcherInput1));
    QVERIFY(!watcher.hasCusConDelayAt(input2));
    // Two connections with two bands each make 4. Inactive bands are counted, unlike in the filter
    // below.
    QCOMPARE(watcher.cusConEqBandCountAt(deviceWatcherInput0), 4);
    QCOMPARE(watcher.cusConEqBandCountAt(deviceWatcherInput1), 1);
    QCOMPARE(watcher.cusConEqBandCountAt(input2), 0);
    // The free function reaches the same count from the manager and a device, without a watcher.
    QCOMPARE(Cus::cusConEqBandCount(&manager, a(), deviceWatcherInput0), 4);
    // B's watcher sees only Stage, which places no band on B.
    QCOMPARE(Cus::cusConEqBandCount(&manager, b(), deviceWatcherInput0), 0);

    // The EQ curve: the active bands in series at 48 kHz, here the low band twice.
    QVERIFY(!watcher.cusConEqFilterAt(input2));
    // The caller owns the filter. An input without bands gives a null pointer, as checked for
    // input 2 just above.
    const std::unique_ptr<SerialFilter> filter = watcher.cusConEqFilterAt(deviceWatcherInput0);
    QVERIFY(filter);
    // Of the four bands at input 0 the two copies of the low band are active, so two filters are
    // in the chain.
    QCOMPARE(filter->filters().size(), size_t(2));
    QCOMPARE(filter->grid().sampleRate, 48000.0);
    // 8193 points enclose 8192 steps, which together cover 24000 Hz, half the sample rate. One
    // step is 24000 / 8192 = 2.93 Hz, given as an angular frequency.
    QCOMPARE(filter->grid().pointCount, 8193u);
    QCOMPARE(filter->grid().angularStep, 2 * M_PI * 24000.0 / 8192.0);
    const FrequencyGrid grid = FrequencyGrid::forSampleRate(48000.0);
    const BiquadFilter low(BiquadParam{toneLow.frequency, toneLow.eqType, toneLow.quality, toneLow.gain}, grid);
    for (double hz : {50.0, 100.0, 1000.0}) {
        const double omega = 2 * M_PI * hz;
        // Filters in series multiply their complex responses, so the same band twice gives the
        // square. Comparing complex numbers checks the phase along with the magnitude.
        const std::complex<double> expected = low.response(omega) * low.response(omega);
        QVERIFY(std::abs(filter->response(omega) - expected) < 1e-9);
    }
    // At its centre the low band cuts 3.5 dB, twice.
    QVERIFY(std::abs(20 * std::log10(filter->magnitude(2 * M_PI * 100.0)) + 7.0) < 0.01);

    // Which changes concern which input.
    const QByteArray stage = m_stage->id();
    const QByteArray side = m_side->id();
    // An address pairs a controller id with a control index, and -1 stands for the whole
    // controller. A change concerns an input when a control it covers has the matching kind and a
    // connection to that input: {stage, 1} is Wait, connected to input 0 and not to input 1.
    QVERIFY(watcher.affectsGainOrMuteAt({stage, 0}, deviceWatcherInput0));
    QVERIFY(!watcher.affectsDelayAt({stage, 0}, deviceWatcherInput0));
    QVERIFY(watcher.affectsDelayAt({stage, 1}, deviceWatcherInput0));
    QVERIFY(!watcher.affectsDelayAt({stage, 1}, deviceWatcherInput1));
    QVERIFY(watcher.affectsEqAt({stage, -1}, deviceWatcherInput0));
    QVERIFY(!watcher.affectsEqAt({stage, -1}, deviceWatcherInput1));
    QVERIFY(watcher.affectsEqAt({side, 2}, deviceWatcherInput1));
    QVERIFY(!watcher.affectsEqAt({side, 2}, deviceWatcherInput0));
    // Mute controls are reported through the gain check, both by their own index and through the
    // whole controller.
    QVERIFY(watcher.affectsGainOrMuteAt({side, 3}, input2));
    QVERIFY(watcher.affectsGainOrMuteAt({side, -1}, input2));
    QVERIFY(!watcher.affectsDelayAt({side, -1}, input2));
    // An unknown id concerns no input, and neither does an index past the end: Stage has the
    // indexes 0 to 2.
    QVERIFY(!watcher.affectsGainOrMuteAt({"unknown", -1}, deviceWatcherInput0));
    QVERIFY(!watcher.affectsGainOrMuteAt({stage, 7}, deviceWatcherInput0));
}

void TestDeviceWatcher::signalsFollowTheControllers()
{
    install(Setting());
    if (QTest::currentTestFailed())
        return;
    Manager manager(m_deviceManager.get());
    // Created before any device is added, so the spies record everything from the first list
    // onwards.
    DeviceWatcher watcher(&manager, a());
    QSignalSpy definitions(&watcher, &DeviceWatcher::cusConDefinitionsChanged);
    QSignalSpy valueStates(&watcher, &DeviceWatcher::cusConValueStateChanged);
    QSignalSpy values(&watcher, &DeviceWatcher::cusConValuesChanged);
    QVERIFY(watcher.watchedIds().isEmpty());

    // Found: the device's list names both controllers, whose values the
    // watcher keeps loaded.
    m_deviceManager->addDevice(a());
    m_deviceManager->addDevice(b());
    waitLoaded(manager);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!definitions.isEmpty());
    // These counts are exact and cover the watched device alone. Signals let through for B's
    // values would raise them.
    QCOMPARE(valueStates.count(), 4);
    QCOMPARE(values.count(), 2);
    QList<QByteArray> watched = watcher.watchedIds();
    // The order of the ids is not part of the check, so both lists are sorted before they are
    // compared.
    std::sort(watched.begin(), watched.end());
    QList<QByteArray> both{m_stage->id(), m_side->id()};
    std::sort(both.begin(), both.end());
    QCOMPARE(watched, both);
    // QPointer, because a syncer can end during the test; the erase at the end relies on seeing
    // that.
    const QPointer<DeviceSyncer> stage = manager.syncerByName(m_stage->id());
    const QPointer<DeviceSyncer> side = manager.syncerByName(m_side->id());
    QCOMPARE(stage->valueListenerCount(), 1);
    QCOMPARE(side->valueListenerCount(), 1);
    {
        // A second watcher adds a listener of its own and takes it back when it is destroyed,
        // leaving the first one's in place.
        DeviceWatcher second(&manager, a());
        QCOMPARE(stage->valueListenerCount(), 2);
    }
    QCOMPARE(stage->valueListenerCount(), 1);

    // Lists unchanged: the definitions are read again, the values too (they
    // are listened to); only the watched device's changes come through.
    definitions.clear();
    valueStates.clear();
    values.clear();
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    manager.forceRescan();
    // One list arrives per device, so two in all, while the values are reported once for each
    // controller and not once per device.
    QTRY_COMPARE(received.count(), 2);
    QTRY_COMPARE(values.count(), 2);
    QTRY_COMPARE(stage->valueState(), Cus::InSync);
    QTRY_COMPARE(side->valueState(), Cus::InSync);
    QCOMPARE(definitions.count(), 0);
    QCOMPARE(valueStates.count(), 4);
    QList<QByteArray> changed{values.at(0).at(0).value<CusConValueAddress>().id,
                              values.at(1).at(0).value<CusConValueAddress>().id};
    std::sort(changed.begin(), changed.end());
    QCOMPARE(changed, both);
    // A fresh read reports the controller as a whole, hence -1 in place of a control index.
    QCOMPARE(values.at(0).at(0).value<CusConValueAddress>().ctlIndex, -1);

    // Another device's values: nothing.
    valueStates.clear();
    values.clear();
    stage->requestValues(b());
    QTRY_COMPARE(stage->valueStateOfDevice(b()), Cus::InSync);
    QCOMPARE(valueStates.count(), 0);
    QCOMPARE(values.count(), 0);

    // The other device goes offline: Stage's definition state changes.
    static_cast<MockDevice *>(b())->setOnline(false);
    // There is no waiting here: the state and the signal have to follow within the setOnline()
    // call.
    QCOMPARE(stage->definitionState(), Cus::PartiallyOffline);
    QCOMPARE(definitions.count(), 1);
    // Cleared after B went offline, so the single list awaited below is the one read on its
    // return.
    received.clear();
    static_cast<MockDevice *>(b())->setOnline(true);
    QCOMPARE(definitions.count(), 2);
    // Back online, B is listed again.
    QTRY_COMPARE(received.count(), 1);
    QTRY_COMPARE(stage->valueState(), Cus::InSync);

    // The watched device erases its controllers: Side ends, Stage stays with
    // B alone, and the watcher holds neither any more.
    definitions.clear();
    received.clear();
    // Receives the result of the request, so it has to stay alive until WAIT_FOR() has seen the
    // request end.
    Outcome o;
    watch(a()->resetFlash(0x04), o);
    WAIT_FOR(o);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().value<Device *>(), a());
    QVERIFY(!definitions.isEmpty());
    QVERIFY(watcher.watchedIds().isEmpty());
    QVERIFY(stage);
    // The watcher has given up its listener although the syncer lives on, because A no longer
    // belongs to Stage.
    QCOMPARE(stage->valueListenerCount(), 0);
    // Side had no device but A, so its syncer goes away; that may take a further turn of the event
    // loop, hence the polling.
    QTRY_VERIFY(side.isNull());
    // With both controllers gone from A, the watcher falls back to zero and keeps none of the
    // earlier values.
    QCOMPARE(watcher.cusConDelayAt(deviceWatcherInput0), 0);
    QCOMPARE(watcher.cusConControlKindAt(deviceWatcherInput0), 0);
}

HALCYRA_TEST_MAIN(TestDeviceWatcher)
#include "tst_devicewatcher.moc"
