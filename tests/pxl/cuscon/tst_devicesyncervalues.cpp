#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievecusconlistrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/request/submitcusconvaluerequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconvaluefixture.h"
#include "support/cusconsyncerrig.h"
#include "support/requestfakes.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

namespace DeviceSyncerValuesTest {

using namespace Pxa;
using namespace Pxl;
using Pxl::Cus::DeviceSyncer;

#define WAIT_FOR(outcome) QTRY_COMPARE_WITH_TIMEOUT((outcome).finished + (outcome).failed, 1, 5000)

namespace {

const TIAddr deviceSyncerValuesInput0{"device", "input", 0};
const TIAddr output0{"device", "output", 0};

enum Ctl { GainCtl = 0, DelayCtl = 1, MuteCtl = 2, EqCtl = 3, MeterCtl = 4 };

CusConEqValue threeBands(double gain)
{
    return CusConEqValue({eqBand(250, 0, 0.7, gain, true), eqBand(1000, 0, 1.4, 0, true),
                          eqBand(4000, 0, 0.7, -2, false)});
}

CusConEqValue bands(int count)
{
    return CusConEqValue(std::vector<EqBand>(size_t(count), eqBand(1000, 0, 0.7, 1, true)));
}

QList<int> indexesOf(const QSignalSpy &spy)
{
    QList<int> indexes;
    for (const QList<QVariant> &args : spy)
        indexes.append(args.at(0).value<CusConValueAddress>().ctlIndex);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

class TestDeviceSyncerValues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void localChangesReachEveryDevice_data();
    void localChangesReachEveryDevice();
    void changesWithinTheDelayAreSentOnce();
    void indexesOutsideTheControlsChangeNothing_data();
    void indexesOutsideTheControlsChangeNothing();
    void changesWhileReadingStayLocal();
    void readEndingWhileACommandRunsLeavesNoFalseConflict();
    void eqValuesAreLimitedToWhatARecordHolds_data();
    void eqValuesAreLimitedToWhatARecordHolds();
    void muteControlsWriteThePresets();
    void equalValuesOfDevicesAreNoConflict();
    void conflictsAreFoundAndResolvedEitherWay_data();
    void conflictsAreFoundAndResolvedEitherWay();
    void valueChangedOnOneDeviceReachesTheOthers();
    void aDeviceWithFewerValuesGetsTheMissingOnes();
    void liveCommandsCarryTheRecord();
    void failedCommandAbortsEverything();
    void removingADeviceDropsQueuedChanges();
    void destroyedDeviceLeavesTheOthersInStep_data();
    void destroyedDeviceLeavesTheOthersInStep();
    void erasingRemovesTheControllerFromEveryDevice();
    void erasingLeavesOfflineAndRefusingDevices();

private:
    // Gain, delay, mute, a three-band EQ and a level meter, each on input 0 of every device.
    QSharedPointer<CusConDefinition> panel();
    void install(const QSharedPointer<CusConDefinition> &definition, QByteArray &announcement);
    // A syncer over all devices, listening and in step.
    DeviceSyncer *startSyncer(const QByteArray &announcement);
    void writeValues(Device *device, const CusConDefinition &definition, const CusConValues &values);
    // The values a demo device holds for the controller; none when it has no such controller.
    std::optional<CusConValues> stored(size_t device, const QByteArray &id) const;
    Device *device(size_t i) const { return m_rig->devices.at(i).get(); }
    DPreset *programPreset(Device *device);
    // Output 0 of each device fed by input 0, nothing else fed.
    void routeInput0ToOutput0();

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<CusConSyncerRig> m_rig;
};

void TestDeviceSyncerValues::initTestCase()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDeviceSyncerValues::init()
{
    m_rig = std::make_unique<CusConSyncerRig>(m_registry.get(), 3);
}

void TestDeviceSyncerValues::cleanup()
{
    m_rig.reset();
}

QSharedPointer<CusConDefinition> TestDeviceSyncerValues::panel()
{
    auto definition = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    CusConCtlDefinition delay;
    delay.name = "Wait";
    delay.type = Pxa::Delay;
    CusConCtlDefinition mute;
    mute.name = "Silence";
    mute.type = Pxa::Mute;
    CusConCtlDefinition eq;
    eq.name = "Tone";
    eq.type = Pxa::EqParametric;
    eq.defaultValueEq = threeBands(0);
    CusConCtlDefinition meter;
    meter.name = "Meter";
    meter.type = Pxa::LevelMeter;
    for (const auto &device : m_rig->devices)
        for (CusConCtlDefinition *control : {&gain, &delay, &mute, &eq, &meter})
            control->connections.append({device->uniqueId(), deviceSyncerValuesInput0});
    for (const CusConCtlDefinition &control : {gain, delay, mute, eq, meter})
        definition->addControl(control);
    return definition;
}

void TestDeviceSyncerValues::install(const QSharedPointer<CusConDefinition> &definition, QByteArray &announcement)
{
    announcement = m_rig->install(definition);
    QVERIFY2(!announcement.isEmpty(), "the controller could not be stored on every device");
}

DeviceSyncer *TestDeviceSyncerValues::startSyncer(const QByteArray &announcement)
{
    DeviceSyncer *syncer = m_rig->startSyncer(announcement);
    [&]() { QVERIFY2(syncer, "the syncer did not add every device or get in step"); }();
    return syncer;
}

void TestDeviceSyncerValues::writeValues(Device *device, const CusConDefinition &definition,
                                         const CusConValues &values)
{
    QVERIFY(storeCusConValues(device, definition, values));
}

std::optional<CusConValues> TestDeviceSyncerValues::stored(size_t device, const QByteArray &id) const
{
    const auto *mock = static_cast<const Amp2MockDevice *>(m_rig->devices.at(device).get());
    const auto it = mock->cusCons().entries().find(id);
    if (it == mock->cusCons().entries().end())
        return std::nullopt;
    return it->second.second;
}

DPreset *TestDeviceSyncerValues::programPreset(Device *device)
{
    auto *manager = qobject_cast<SyncManagerAmp2 *>(m_rig->manager->syncManager(device));
    return manager ? manager->livePreset() : nullptr;
}

void TestDeviceSyncerValues::routeInput0ToOutput0()
{
    for (size_t i = 0; i < m_rig->devices.size(); ++i) {
        DPreset *preset = programPreset(device(i));
        QVERIFY(preset);
        preset->copyFrom(*static_cast<Amp2MockDevice *>(device(i))->livePreset(), true);
        for (int o = 0; preset->exists(TIAddr{"device", "output", o}); ++o)
            preset->setValue(TIAddr{"device", "output", o}.child(QStringLiteral("input-ref")), 255);
        preset->setValue(output0.child(QStringLiteral("input-ref")), 0);
        preset->setValue(output0.child(QStringLiteral("speaker-component-channel-id")), 0);
        preset->setValue(output0.child(QStringLiteral("mute")), false);
        preset->setValue(deviceSyncerValuesInput0.child(QStringLiteral("mute")), false);
    }
}

void TestDeviceSyncerValues::localChangesReachEveryDevice_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("ctlIndex");
    QTest::newRow("gain") << 0 << int(GainCtl);
    QTest::newRow("delay") << 1 << int(DelayCtl);
    QTest::newRow("eq") << 2 << int(EqCtl);
    QTest::newRow("control bypass") << 3 << int(DelayCtl);
    QTest::newRow("controller bypass") << 4 << -1;
}

void TestDeviceSyncerValues::localChangesReachEveryDevice()
{
    QFETCH(int, change);
    QFETCH(int, ctlIndex);
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy onDevice(syncer, &DeviceSyncer::valuesChangedOnDevice);
    switch (change) {
    case 0:
        syncer->setValue(GainCtl, QVariant::fromValue(CusConGainValue(true, -12.5)));
        break;
    case 1:
        syncer->setValue(DelayCtl, 960);
        break;
    case 2:
        syncer->setValue(EqCtl, QVariant::fromValue(threeBands(-4.5)));
        break;
    case 3:
        syncer->setControlBypass(DelayCtl, true);
        // Setting what is there already queues nothing more.
        syncer->setControlBypass(DelayCtl, true);
        break;
    case 4:
        syncer->setBypass(true);
        syncer->setBypass(true);
        break;
    }
    QCOMPARE(syncer->valueState(), Cus::CmdsQueued);
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(syncer->valueStateOfDevice(device(i)), Cus::CmdsQueued);
    QVERIFY(syncer->isBusy());
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(!syncer->isBusy());
    QCOMPARE(indexesOf(onDevice), QList<int>({ctlIndex, ctlIndex, ctlIndex}));

    for (size_t i = 0; i < 3; ++i) {
        const std::optional<CusConValues> values = stored(i, definition->id());
        QVERIFY(values);
        switch (change) {
        case 0:
            QCOMPARE(values->ctlValues.at(GainCtl).value.value<CusConGainValue>(), CusConGainValue(true, -12.5));
            break;
        case 1:
            QCOMPARE(values->ctlValues.at(DelayCtl).value.toInt(), 960);
            break;
        case 2:
            QCOMPARE(values->ctlValues.at(EqCtl).value.value<CusConEqValue>(), threeBands(-4.5));
            break;
        case 3:
            QVERIFY(values->ctlValues.at(DelayCtl).isBypass);
            QVERIFY(!values->ctlValues.at(GainCtl).isBypass);
            break;
        case 4:
            QVERIFY(values->isBypass);
            break;
        }
        // The syncer's copy of the device's values follows what was sent.
        const CusConValues known = syncer->valuesOfDevice(device(i));
        QCOMPARE(known.isBypass, syncer->values().isBypass);
        if (ctlIndex >= 0) {
            QCOMPARE(known.ctlValues.at(ctlIndex).value, syncer->values().ctlValues.at(ctlIndex).value);
            QCOMPARE(known.ctlValues.at(ctlIndex).isBypass, syncer->values().ctlValues.at(ctlIndex).isBypass);
        }
    }
    QVERIFY(syncer->conflictingCtls().isEmpty());
}

void TestDeviceSyncerValues::changesWithinTheDelayAreSentOnce()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    // A slider moved ten times, a delay and the bypass changed within the
    // delay: one round of commands, one command per control and device, each
    // with the last value.
    QSignalSpy onDevice(syncer, &DeviceSyncer::valuesChangedOnDevice);
    for (int step = 1; step <= 10; ++step)
        syncer->setValue(GainCtl, QVariant::fromValue(CusConGainValue(false, -1.0 * step)));
    syncer->setValue(DelayCtl, 192);
    syncer->setBypass(true);
    syncer->setBypass(false);
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    QCOMPARE(indexesOf(onDevice), QList<int>({-1, -1, -1, 0, 0, 0, 1, 1, 1}));
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<CusConValues> values = stored(i, definition->id());
        QVERIFY(values);
        QCOMPARE(values->ctlValues.at(GainCtl).value.value<CusConGainValue>(), CusConGainValue(false, -10.0));
        QCOMPARE(values->ctlValues.at(DelayCtl).value.toInt(), 192);
        QVERIFY(!values->isBypass);
    }

    // A change after the round starts the next one.
    onDevice.clear();
    syncer->setValue(GainCtl, QVariant::fromValue(CusConGainValue(false, -20.0)));
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    QCOMPARE(indexesOf(onDevice), QList<int>({0, 0, 0}));
    QCOMPARE(stored(2, definition->id())->ctlValues.at(GainCtl).value.value<CusConGainValue>(),
             CusConGainValue(false, -20.0));
}

void TestDeviceSyncerValues::indexesOutsideTheControlsChangeNothing_data()
{
    QTest::addColumn<int>("ctlIndex");
    // -1 names the controller's bypass flag, which has a setter of its own.
    QTest::newRow("bypass index") << -1;
    QTest::newRow("past the last control") << 5;
}

void TestDeviceSyncerValues::indexesOutsideTheControlsChangeNothing()
{
    QFETCH(int, ctlIndex);
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    const QString suffix = QStringLiteral(": no control #%1 in %2").arg(ctlIndex).arg(definition->labelText());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("setValue") + suffix));
    syncer->setValue(ctlIndex, QVariant::fromValue(CusConGainValue(false, -1.0)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("setControlBypass") + suffix));
    syncer->setControlBypass(ctlIndex, true);
    QVERIFY(!syncer->isBusy());
    QCOMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(!syncer->values().isBypass);
    QCOMPARE(syncer->values().ctlValues.size(), 5);
}

void TestDeviceSyncerValues::changesWhileReadingStayLocal()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy onDevice(syncer, &DeviceSyncer::valuesChangedOnDevice);
    syncer->requestValues(device(1));
    QCOMPARE(syncer->valueState(), Cus::Syncing);
    syncer->setValue(GainCtl, QVariant::fromValue(CusConGainValue(false, -9.0)));
    QCOMPARE(syncer->values().ctlValues.at(GainCtl).value.value<CusConGainValue>(), CusConGainValue(false, -9.0));
    // Only the read keeps the syncer busy: nothing is queued.
    QTRY_VERIFY(!syncer->isBusy());
    // The devices still hold the old value, so the controller now disagrees with them.
    QCOMPARE(syncer->valueState(), Cus::InSyncConflict);
    QCOMPARE(syncer->conflictingCtls(), QSet<int>{GainCtl});
    QCOMPARE(indexesOf(onDevice), QList<int>{-1});
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(stored(i, definition->id())->ctlValues.at(GainCtl).value.value<CusConGainValue>(),
                 CusConGainValue(false, 0.0));
}

// A change is queued, then a slow device is read (its definition read
// ending late, say): the read ends after the change's command was sent to it
// and before that command ends. The device is in step once the command has
// ended, with the new value and no conflict.
void TestDeviceSyncerValues::readEndingWhileACommandRunsLeavesNoFalseConflict()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    auto *slow = static_cast<Pxa::MockDevice *>(device(2));
    // Longer than the delay that collects changes into one command.
    slow->setResponseDelay(3 * Pxa::LinkTiming::current().cusConCmdDelayMs);
    const CusConGainValue changed(false, -6.0);
    syncer->setValue(GainCtl, QVariant::fromValue(changed));
    syncer->requestValues(slow);
    QTRY_VERIFY_WITH_TIMEOUT(!syncer->isBusy(), 20000);
    QCOMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(syncer->conflictingCtls().isEmpty());
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(syncer->valueStateOfDevice(device(i)), Cus::InSync);
        QCOMPARE(syncer->valuesOfDevice(device(i)).ctlValues.at(GainCtl).value.value<CusConGainValue>(), changed);
        QCOMPARE(stored(i, definition->id())->ctlValues.at(GainCtl).value.value<CusConGainValue>(), changed);
    }
}

void TestDeviceSyncerValues::eqValuesAreLimitedToWhatARecordHolds_data()
{
    QTest::addColumn<int>("bandCount");
    QTest::addColumn<bool>("taken");
    QTest::newRow("21 bands") << 21 << true;
    QTest::newRow("22 bands") << 22 << false;
}

void TestDeviceSyncerValues::eqValuesAreLimitedToWhatARecordHolds()
{
    QFETCH(int, bandCount);
    QFETCH(bool, taken);
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    if (!taken)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Refusing EQ of 22 bands for ctl #3 of %1, at most 21 possible")
                                            .arg(definition->labelText())));
    syncer->setValue(EqCtl, QVariant::fromValue(bands(bandCount)));
    if (!taken) {
        QCOMPARE(syncer->values().ctlValues.at(EqCtl).value.value<CusConEqValue>(), threeBands(0));
        QVERIFY(!syncer->isBusy());
        QCOMPARE(syncer->valueState(), Cus::InSync);
        return;
    }
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(stored(i, definition->id())->ctlValues.at(EqCtl).value.value<CusConEqValue>().bandCount(), 21);
}

void TestDeviceSyncerValues::muteControlsWriteThePresets()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    routeInput0ToOutput0();
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(syncer->values().ctlValues.at(MuteCtl).value.value<CusConMuteValue>(), Pxa::NotMuted);

    QSignalSpy onDevice(syncer, &DeviceSyncer::valuesChangedOnDevice);
    QSignalSpy busy(syncer, &DeviceSyncer::busyStateChanged);
    syncer->setValue(MuteCtl, QVariant::fromValue(Pxa::Muted));
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(programPreset(device(i))->value(output0.child(QStringLiteral("mute"))).toBool(), true);
    // No live command: the presets carry mute into the devices.
    QCOMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(busy.isEmpty());
    QCOMPARE(syncer->values().ctlValues.at(MuteCtl).value.value<CusConMuteValue>(), Pxa::Muted);

    syncer->setValue(MuteCtl, QVariant::fromValue(Pxa::NotMuted));
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(programPreset(device(i))->value(output0.child(QStringLiteral("mute"))).toBool(), false);

    // Only the two plain states are written.
    QTest::ignoreMessage(QtWarningMsg, "Trying to patch non-standard mute value PartiallyMuted");
    syncer->setValue(MuteCtl, QVariant::fromValue(Pxa::PartiallyMuted));
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(programPreset(device(i))->value(output0.child(QStringLiteral("mute"))).toBool(), false);
    QVERIFY(busy.isEmpty());
    QVERIFY(onDevice.isEmpty());
}

void TestDeviceSyncerValues::equalValuesOfDevicesAreNoConflict()
{
    // Every device's values are read and decoded on their own: equal gains
    // and EQs must compare equal as values, not as separate objects.
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    CusConValues values = definition->defaultValues();
    values.ctlValues[GainCtl].value = QVariant::fromValue(CusConGainValue(true, -7.5));
    values.ctlValues[EqCtl].value = QVariant::fromValue(threeBands(3.5));
    for (size_t i = 0; i < 3; ++i) {
        // Mute and level-meter values never conflict.
        values.ctlValues[MeterCtl].isBypass = i == 1;
        values.ctlValues[MuteCtl].isBypass = i == 2;
        writeValues(device(i), *definition, values);
    }
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(syncer->conflictingCtls().isEmpty());
    QCOMPARE(syncer->valuesOfDevice(device(0)).ctlValues.at(GainCtl).value,
             syncer->valuesOfDevice(device(1)).ctlValues.at(GainCtl).value);
    QCOMPARE(syncer->valuesOfDevice(device(0)).ctlValues.at(EqCtl).value,
             syncer->valuesOfDevice(device(2)).ctlValues.at(EqCtl).value);
    QVERIFY(QVariant::fromValue(threeBands(1)) != QVariant::fromValue(threeBands(2)));
}

void TestDeviceSyncerValues::conflictsAreFoundAndResolvedEitherWay_data()
{
    QTest::addColumn<bool>("oddDeviceWins");
    QTest::newRow("the odd device wins") << true;
    QTest::newRow("the others win") << false;
}

void TestDeviceSyncerValues::conflictsAreFoundAndResolvedEitherWay()
{
    QFETCH(bool, oddDeviceWins);
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    // The test command changes control 0 on one device only.
    syncer->triggerSabotage();
    QCOMPARE(syncer->valueState(), Cus::CmdsQueued);
    QTRY_COMPARE(syncer->valueState(), Cus::OutOfSync);
    QVERIFY(!syncer->isBusy());
    size_t odd = 3;
    for (size_t i = 0; i < 3; ++i)
        if (stored(i, definition->id())->ctlValues.at(GainCtl).value != QVariant::fromValue(CusConGainValue(false, 0.0)))
            odd = i;
    QVERIFY(odd < 3);
    QCOMPARE(syncer->valueStateOfDevice(device(odd)), Cus::OutOfSync);
    // 00 42 00: not muted, raw gain 0x42 = 66, that is (66 - 800) / 10 dB.
    QCOMPARE(stored(odd, definition->id())->ctlValues.at(GainCtl).value.value<CusConGainValue>(),
             CusConGainValue(false, -73.4));

    // The bypass flag differs on another device as well.
    const size_t other = (odd + 1) % 3;
    CusConValues bypassed = *stored(other, definition->id());
    bypassed.isBypass = true;
    writeValues(device(other), *definition, bypassed);

    syncer->triggerValueReload();
    QTRY_COMPARE(syncer->valueState(), Cus::InSyncConflict);
    QCOMPARE(syncer->conflictingCtls(), (QSet<int>{-1, GainCtl}));

    Device *winner = oddDeviceWins ? device(odd) : device((odd + 2) % 3);
    const CusConValues winning = syncer->valuesOfDevice(winner);
    QSignalSpy loaded(syncer, &Cus::AbstractCusCon::valuesLoaded);
    syncer->triggerInterDeviceSync(winner);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(syncer->values().ctlValues.at(GainCtl).value, winning.ctlValues.at(GainCtl).value);
    QCOMPARE(syncer->valueState(), Cus::CmdsQueued);
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(syncer->conflictingCtls().isEmpty());
    for (size_t i = 0; i < 3; ++i) {
        const CusConValues values = *stored(i, definition->id());
        QCOMPARE(values.ctlValues.at(GainCtl).value, winning.ctlValues.at(GainCtl).value);
        QCOMPARE(values.isBypass, false);
    }
}

void TestDeviceSyncerValues::valueChangedOnOneDeviceReachesTheOthers()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    // Someone else changed the delay and an EQ band on the second device.
    CusConValues changed = *stored(1, definition->id());
    changed.ctlValues[DelayCtl].value = 1920;
    changed.ctlValues[DelayCtl].isBypass = true;
    changed.ctlValues[EqCtl].value = QVariant::fromValue(threeBands(6));
    writeValues(device(1), *definition, changed);
    syncer->requestValues(device(1));
    QTRY_COMPARE(syncer->valueState(), Cus::InSyncConflict);
    QCOMPARE(syncer->conflictingCtls(), (QSet<int>{DelayCtl, EqCtl}));

    QSignalSpy onDevice(syncer, &DeviceSyncer::valuesChangedOnDevice);
    syncer->triggerInterDeviceSync(device(1));
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    // Only the two other devices get commands, only for what differs.
    QCOMPARE(indexesOf(onDevice), QList<int>({DelayCtl, DelayCtl, EqCtl, EqCtl}));
    for (size_t i = 0; i < 3; ++i) {
        const CusConValues values = *stored(i, definition->id());
        QCOMPARE(values.ctlValues.at(DelayCtl).value.toInt(), 1920);
        QVERIFY(values.ctlValues.at(DelayCtl).isBypass);
        QCOMPARE(values.ctlValues.at(EqCtl).value.value<CusConEqValue>(), threeBands(6));
    }

    // With everything equal there is nothing to send.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("triggerInterDeviceSync(srcDev=%1): no commands were sent, 3 devices "
                                                   "are online")
                                        .arg(device(0)->toString())));
    syncer->triggerInterDeviceSync(device(0));
    QCOMPARE(syncer->valueState(), Cus::InSync);
    QVERIFY(!syncer->isBusy());
}

void TestDeviceSyncerValues::aDeviceWithFewerValuesGetsTheMissingOnes()
{
    // Two devices over communicators without wire; the second holds a value
    // for the first control only.
    FakeCommunicator commA;
    FakeCommunicator commB;
    FakeDevice a(&commA, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    FakeDevice b(&commB, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.3"))));
    a.uid = 0x71;
    b.uid = 0x72;
    BinaryConverter converter(m_registry.get());
    a.binaryConverter = &converter;
    b.binaryConverter = &converter;
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    gain.connections = {{a.uid, deviceSyncerValuesInput0}, {b.uid, deviceSyncerValuesInput0}};
    CusConDefinition definition(QStringLiteral("Pair"), QColor(Qt::blue));
    definition.addControl(gain);
    definition.addControl(gain);
    DeviceSyncer syncer(definition.announcement(), nullptr);
    syncer.addValueListener();
    syncer.addDevice(&a);
    syncer.addDevice(&b);
    for (auto *comm : {&commA, &commB}) {
        QTRY_COMPARE(comm->queued.size(), 1);
        comm->answer(comm->queued.takeFirst(), QByteArray(),
                     definition.devicePart(comm == &commA ? a.uid : b.uid, *m_registry));
    }
    QTRY_COMPARE(syncer.definitionState(), Cus::Complete);
    CusConValues full = definition.defaultValues();
    CusConValues shorter = full;
    shorter.ctlValues.removeLast();
    QTRY_COMPARE(commA.queued.size(), 1);
    commA.answer(commA.queued.takeFirst(), QByteArray(), converter.cusConValuesToBinary(full));
    QTRY_COMPARE(syncer.values().ctlValues.size(), 2);
    QTRY_COMPARE(commB.queued.size(), 1);
    QTest::ignoreMessage(QtWarningMsg, "CusConValue size mismatch: 1 <-> 2");
    commB.answer(commB.queued.takeFirst(), QByteArray(), converter.cusConValuesToBinary(shorter));
    QTRY_COMPARE(syncer.valueState(), Cus::InSyncConflict);
    QCOMPARE(syncer.conflictingCtls(), (QSet<int>{0, 1}));

    // The first device wins: the second gets the value it lacks, and only that.
    syncer.triggerInterDeviceSync(&a);
    QTRY_COMPARE(commB.queued.size(), 1);
    QCOMPARE(commA.queued.size(), 0);
    QCOMPARE(quint8(commB.queued.first().header->payload().at(25)), quint8(1));
    commB.answer(commB.queued.takeFirst());
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);
    QCOMPARE(syncer.valuesOfDevice(&b).ctlValues.size(), 2);
}

void TestDeviceSyncerValues::liveCommandsCarryTheRecord()
{
    // A device over a communicator without wire: the test sees each message.
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    fake.uid = 0x61;
    BinaryConverter converter(m_registry.get());
    fake.binaryConverter = &converter;
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    gain.connections.append({fake.uid, deviceSyncerValuesInput0});
    CusConCtlDefinition delay;
    delay.name = "Wait";
    delay.type = Pxa::Delay;
    delay.connections.append({fake.uid, deviceSyncerValuesInput0});
    // An id of 23 characters fills its field without a closing zero.
    const QByteArray id("desk-0123456789abcdefgh");
    const CusConDefinition definition = CusConDefinition::restored(id, {gain, delay}, "Desk", QColor(Qt::blue),
                                                                   {fake.uid}, 1, true, true);
    DeviceSyncer syncer(definition.announcement(), nullptr);
    QCOMPARE(syncer.id(), id);
    syncer.addDevice(&fake);
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.answer(comm.queued.takeFirst(), QByteArray(), definition.devicePart(fake.uid, *m_registry));
    QTRY_COMPARE(syncer.definitionState(), Cus::Complete);
    syncer.addValueListener();
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.answer(comm.queued.takeFirst(), QByteArray(), converter.cusConValuesToBinary(definition.defaultValues()));
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);

    syncer.setValue(GainCtl, QVariant::fromValue(CusConGainValue(true, -6.0)));
    syncer.setBypass(true);
    syncer.setValue(DelayCtl, 960);
    syncer.setControlBypass(DelayCtl, true);
    QTRY_COMPARE(comm.queued.size(), 3);

    const QByteArray idField = QByteArray::fromHex("6465736b2d303132333435363738396162636465666768");
    const QList<QByteArray> expected{
        // flags 0, 0, id, control 0, type Gain; muted, raw gain -6 * 10 + 800 = 0x02E4
        QByteArray::fromHex("0000") + idField + QByteArray::fromHex("0000" "01e402"),
        // the controller's bypass: flag bit 1, index and type 0xFF, one value byte
        QByteArray::fromHex("0200") + idField + QByteArray::fromHex("ffff" "01"),
        // bypassed delay control 1: 960 = 0x03C0
        QByteArray::fromHex("0100") + idField + QByteArray::fromHex("0101" "c0030000"),
    };
    for (int i = 0; i < 3; ++i) {
        const auto *header = dynamic_cast<const BasicHeader *>(comm.queued.at(i).header.data());
        QVERIFY(header);
        QCOMPARE(header->type(), 14);
        QVERIFY(header->flag(BasicHeader::EXP));
        QVERIFY(!header->flag(BasicHeader::REQ));
        QCOMPARE(header->component(), quint8(255));
        QCOMPARE(header->payload().toHex(), expected.at(i).toHex());
        QVERIFY(comm.queued.at(i).payload.isEmpty());
    }
    while (!comm.queued.isEmpty())
        comm.answer(comm.queued.takeFirst());
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);

    // The test command: no EXP flag, component 0, control 0 with the fixed gain 00 42 00.
    syncer.triggerSabotage();
    QTRY_COMPARE(comm.queued.size(), 1);
    const auto *header = dynamic_cast<const BasicHeader *>(comm.queued.first().header.data());
    QVERIFY(header);
    QCOMPARE(header->type(), 14);
    QVERIFY(!header->flag(BasicHeader::EXP));
    QCOMPARE(header->component(), quint8(0));
    QCOMPARE(header->payload().toHex(), (QByteArray::fromHex("0000") + idField + QByteArray::fromHex("0000" "004200")).toHex());
    comm.answer(comm.queued.takeFirst());
    QTRY_COMPARE(syncer.valueState(), Cus::OutOfSync);
}

void TestDeviceSyncerValues::failedCommandAbortsEverything()
{
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    fake.uid = 0x62;
    BinaryConverter converter(m_registry.get());
    fake.binaryConverter = &converter;
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    gain.connections.append({fake.uid, deviceSyncerValuesInput0});
    CusConDefinition definition(QStringLiteral("Desk"), QColor(Qt::blue));
    definition.addControl(gain);
    definition.addControl(gain);
    DeviceSyncer syncer(definition.announcement(), nullptr);
    syncer.addDevice(&fake);
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.answer(comm.queued.takeFirst(), QByteArray(), definition.devicePart(fake.uid, *m_registry));
    QTRY_COMPARE(syncer.definitionState(), Cus::Complete);
    syncer.addValueListener();
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.answer(comm.queued.takeFirst(), QByteArray(), converter.cusConValuesToBinary(definition.defaultValues()));
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);

    syncer.setValue(0, QVariant::fromValue(CusConGainValue(false, -3.0)));
    syncer.setValue(1, QVariant::fromValue(CusConGainValue(false, -4.0)));
    QTRY_COMPARE(comm.queued.size(), 2);
    const DeviceCommand second = comm.queued.at(1);
    comm.reject(comm.queued.takeFirst(), 5);
    // The other command is cancelled; the device is out of step until read again.
    QTRY_COMPARE(syncer.valueState(), Cus::OutOfSync);
    // The cancel reaches the communicator through its event queue.
    QTRY_COMPARE(comm.cancelled, QList<DeviceCommand>{second});
    QVERIFY(!syncer.isBusy());
    QCOMPARE(syncer.valueStateOfDevice(&fake), Cus::OutOfSync);

    // Changes while out of step stay local.
    syncer.setValue(0, QVariant::fromValue(CusConGainValue(false, -5.0)));
    QVERIFY(!syncer.isBusy());
    QCOMPARE(syncer.valueState(), Cus::OutOfSync);
}

void TestDeviceSyncerValues::removingADeviceDropsQueuedChanges()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer *syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    syncer->setValue(GainCtl, QVariant::fromValue(CusConGainValue(false, -2.0)));
    QCOMPARE(syncer->valueState(), Cus::CmdsQueued);
    QVERIFY(!syncer->removeDevice(device(0)));
    // The change is lost: the remaining devices are behind the own values
    // instead of waiting for commands that never come.
    QVERIFY(!syncer->isBusy());
    QCOMPARE(syncer->valueStateOfDevice(device(1)), Cus::OutOfSync);
    QCOMPARE(syncer->valueStateOfDevice(device(2)), Cus::OutOfSync);
    QCOMPARE(syncer->valueState(), Cus::OutOfSync);
    // A reload brings them back in step.
    syncer->triggerValueReload();
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
}

void TestDeviceSyncerValues::destroyedDeviceLeavesTheOthersInStep_data()
{
    QTest::addColumn<int>("moment");
    QTest::newRow("change queued") << 0;
    QTest::newRow("command running") << 1;
    QTest::newRow("values being read") << 2;
}

void TestDeviceSyncerValues::destroyedDeviceLeavesTheOthersInStep()
{
    QFETCH(int, moment);
    // Two amplifiers; the one that goes answers slowly, so that its request
    // is still running when it is destroyed.
    m_rig = std::make_unique<CusConSyncerRig>(m_registry.get(), 2);
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    QPointer<DeviceSyncer> syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;
    Device *gone = device(0);
    Device *stays = device(1);
    const quint32 goneUid = gone->uniqueId();
    m_rig->devices.at(0)->setResponseDelay(60000);
    QSignalSpy onDevice(syncer.data(), &DeviceSyncer::valuesChangedOnDevice);
    const CusConGainValue gain(false, -7.5);

    switch (moment) {
    case 0:
        syncer->setValue(GainCtl, QVariant::fromValue(gain));
        QCOMPARE(syncer->valueState(), Cus::CmdsQueued);
        break;
    case 1:
        syncer->setValue(GainCtl, QVariant::fromValue(gain));
        // The other device's command is answered; the slow one's runs on.
        QTRY_COMPARE(onDevice.count(), 1);
        QCOMPARE(onDevice.first().at(1).value<Device *>(), stays);
        QCOMPARE(syncer->valueStateOfDevice(gone), Cus::CmdsQueued);
        QCOMPARE(syncer->valueState(), Cus::CmdsQueued);
        break;
    case 2:
        syncer->triggerValueReload();
        QTRY_COMPARE(syncer->valueStateOfDevice(stays), Cus::InSync);
        QCOMPARE(syncer->valueStateOfDevice(gone), Cus::Syncing);
        QCOMPARE(syncer->valueState(), Cus::Syncing);
        break;
    }
    QVERIFY(syncer->isBusy());

    m_rig->destroyDevice(0);
    // Gone in the same turn: from the devices, the tables and the definition.
    QCOMPARE(syncer->devices(), QSet<Device *>({stays}));
    QVERIFY(!syncer->deviceByUniqueId(goneUid));
    QVERIFY(!syncer->definition().containsDevice(goneUid));
    QCOMPARE(syncer->valueStateOfDevice(gone), Cus::OutOfSync);
    QVERIFY(syncer->valuesOfDevice(gone).ctlValues.isEmpty());
    QCOMPARE(syncer->onlineDeviceCount(), 1);
    QCOMPARE(syncer->definitionState(), Cus::CtlsComplete);

    // The other device ends in step, well before the slow answer would come.
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Cus::InSync, 5000);
    QVERIFY(!syncer->isBusy());
    QCOMPARE(syncer->valueStateOfDevice(stays), Cus::InSync);
    const std::optional<CusConValues> values = stored(1, definition->id());
    QVERIFY(values);
    if (moment != 2) {
        QCOMPARE(values->ctlValues.at(GainCtl).value.value<CusConGainValue>(), gain);
        QCOMPARE(syncer->values().ctlValues.at(GainCtl).value.value<CusConGainValue>(), gain);
    }
    QCOMPARE(syncer->values().ctlValues.size(), values->ctlValues.size());

    // Later changes reach the device that is left, and only that one.
    onDevice.clear();
    syncer->setValue(DelayCtl, 480);
    QTRY_COMPARE(syncer->valueState(), Cus::InSync);
    QCOMPARE(onDevice.count(), 1);
    QCOMPARE(stored(1, definition->id())->ctlValues.at(DelayCtl).value.toInt(), 480);
    QVERIFY(syncer);
}

void TestDeviceSyncerValues::erasingRemovesTheControllerFromEveryDevice()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    QPointer<DeviceSyncer> syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy changed(syncer.data(), &DeviceSyncer::stateChanged);
    // A change still waiting is dropped, not sent.
    syncer->setValue(GainCtl, QVariant::fromValue(CusConGainValue(false, -2.0)));
    QVERIFY(!syncer->erase());
    QCOMPARE(syncer->definitionState(), Cus::BeingErased);
    QVERIFY(syncer->isBusy());
    QTRY_VERIFY(syncer.isNull());
    QCOMPARE(changed.last().first().toBool(), true);
    for (size_t i = 0; i < 3; ++i)
        QVERIFY(!stored(i, definition->id()));
}

void TestDeviceSyncerValues::erasingLeavesOfflineAndRefusingDevices()
{
    const auto definition = panel();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    QPointer<DeviceSyncer> syncer = startSyncer(announcement);
    if (QTest::currentTestFailed())
        return;

    // The second device lost the controller behind the syncer's back and
    // refuses to erase it; the third is offline.
    Outcome o;
    auto *r = new SimpleCommandRequest(device(1), [id = definition->id()](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->eraseCusCon(id)};
    });
    watch(r, o);
    r->send();
    WAIT_FOR(o);
    QCOMPARE(o.finished, 1);
    m_rig->devices.at(2)->setOnline(false);
    QVERIFY(!stored(1, definition->id()));

    QVERIFY(!syncer->eraseOn(device(2)));
    // The refusal comes first, the successful erase last.
    m_rig->devices.at(0)->setResponseDelay(50);
    QVERIFY(!syncer->erase());
    QTRY_VERIFY(!syncer->isBusy());
    QVERIFY(!stored(0, definition->id()));
    QVERIFY(stored(2, definition->id()));
    // The refusing device stays with the syncer, which lives on while it is online.
    QVERIFY(!syncer.isNull());
    QCOMPARE(syncer->devices(), (QSet<Device *>{device(1), device(2)}));
    QVERIFY(syncer->definitionState() != Cus::BeingErased);
    QVERIFY(syncer->definitionState() != Cus::Erased);

    // Once only offline devices are left the controller is gone for the application.
    m_rig->devices.at(1)->setOnline(false);
    QVERIFY(syncer->erase());
    QCOMPARE(syncer->definitionState(), Cus::Erased);
    QTRY_VERIFY(syncer.isNull());
    QVERIFY(stored(2, definition->id()));
}

} // namespace DeviceSyncerValuesTest

using DeviceSyncerValuesTest::TestDeviceSyncerValues;

HALCYRA_TEST_MAIN(TestDeviceSyncerValues)
#include "tst_devicesyncervalues.moc"
