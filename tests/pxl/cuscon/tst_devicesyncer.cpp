#include <QtTest>

#include <memory>
#include <vector>

#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievecusconlistrequest.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/request/submitcusconvaluerequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconsyncerrig.h"
#include "support/requestfakes.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Pxl::Cus::DeviceSyncer;

#define WAIT_FOR(outcome) QTRY_COMPARE_WITH_TIMEOUT((outcome).finished + (outcome).failed, 1, 5000)

namespace {

const TIAddr input0{"device", "input", 0};

} // namespace

class TestDeviceSyncer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void definitionIsMergedFromEveryDevice();
    void offlineDevicesLeaveTheirMark();
    void valuesAreReadForListeners();
    void queuedFunctionsRunOnceInStep();
    void muteValuesComeFromThePresets();
    void unreadableValuesMarkTheDevice();
    void failedMergeMarksTheControllerInconsistent_data();
    void failedMergeMarksTheControllerInconsistent();
    void resourcesAreAskedOnlyForControlsThatUseThem();
    void removingTheLastDeviceEndsTheSyncer();
    void destroyingEveryDeviceEndsTheSyncer();

private:
    // Stores the controller's share on each device and reads the
    // announcement the first device lists it with.
    void install(const QSharedPointer<CusConDefinition> &definition, QByteArray &announcement);
    // Gain on input 0 and mute on input 0 of every device.
    QSharedPointer<CusConDefinition> panelOverAllDevices();
    void writeValues(Device *device, const CusConDefinition &definition, const CusConValues &values);
    DPreset *programPreset(Device *device);

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<CusConSyncerRig> m_rig;
};

void TestDeviceSyncer::initTestCase()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDeviceSyncer::init()
{
    m_rig = std::make_unique<CusConSyncerRig>(m_registry.get(), 3);
}

void TestDeviceSyncer::cleanup()
{
    m_rig.reset();
}

QSharedPointer<CusConDefinition> TestDeviceSyncer::panelOverAllDevices()
{
    auto definition = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    CusConCtlDefinition mute;
    mute.name = "Silence";
    mute.type = Pxa::Mute;
    for (const auto &device : m_rig->devices) {
        gain.connections.append({device->uniqueId(), input0});
        mute.connections.append({device->uniqueId(), input0});
    }
    definition->addControl(gain);
    definition->addControl(mute);
    return definition;
}

void TestDeviceSyncer::install(const QSharedPointer<CusConDefinition> &definition, QByteArray &announcement)
{
    announcement = m_rig->install(definition);
    QVERIFY2(!announcement.isEmpty(), "the controller could not be stored on every device");
}

void TestDeviceSyncer::writeValues(Device *device, const CusConDefinition &definition, const CusConValues &values)
{
    QVERIFY(storeCusConValues(device, definition, values));
}

DPreset *TestDeviceSyncer::programPreset(Device *device)
{
    auto *manager = qobject_cast<SyncManagerAmp2 *>(m_rig->manager->syncManager(device));
    return manager ? manager->livePreset() : nullptr;
}

void TestDeviceSyncer::definitionIsMergedFromEveryDevice()
{
    const auto definition = panelOverAllDevices();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(announcement.size(), 64);
    QCOMPARE(announcement, definition->announcement());

    DeviceSyncer syncer(announcement, m_rig->manager.get());
    QCOMPARE(syncer.definitionState(), Cus::Empty);
    QCOMPARE(syncer.valueState(), Cus::OutOfSync);
    QCOMPARE(syncer.id(), definition->id());
    QCOMPARE(syncer.nDevicesInvolved(), 3);
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    QSignalSpy discovered(&syncer, &DeviceSyncer::deviceDiscovered);

    syncer.addDevice(m_rig->devices.at(0).get());
    QCOMPARE(discovered.count(), 1);
    QVERIFY(syncer.isBusy());
    QTRY_COMPARE(added.count(), 1);
    QVERIFY(!syncer.isBusy());
    // The controls are known, but two devices have not delivered their share.
    QCOMPARE(syncer.definitionState(), Cus::CtlsComplete);
    QCOMPARE(syncer.controlCount(), 2);
    QCOMPARE(syncer.controlName(0), QStringLiteral("Level"));
    QCOMPARE(syncer.controlName(-1), QStringLiteral("Bypass"));
    QCOMPARE(syncer.controlType(1), Pxa::Mute);

    syncer.addDevice(m_rig->devices.at(1).get());
    syncer.addDevice(m_rig->devices.at(2).get());
    // Adding a known device again reads its share again but discovers nothing.
    syncer.addDevice(m_rig->devices.at(2).get());
    QTRY_COMPARE(added.count(), 4);
    QCOMPARE(discovered.count(), 3);
    QCOMPARE(syncer.definitionState(), Cus::Complete);
    QVERIFY(syncer.definition().isConsistent());
    QCOMPARE(syncer.definition().controls().at(0).connections, definition->controls().at(0).connections);
    QCOMPARE(syncer.definition().colour(), QColor(Qt::red));
    QCOMPARE(syncer.deviceByUniqueId(m_rig->devices.at(1)->uniqueId()), m_rig->devices.at(1).get());
    QVERIFY(!syncer.deviceByUniqueId(0x12345));
    // Nobody listens: no values were read.
    QCOMPARE(syncer.valueState(), Cus::OutOfSync);
    QVERIFY(syncer.values().ctlValues.isEmpty());
}

void TestDeviceSyncer::offlineDevicesLeaveTheirMark()
{
    QByteArray announcement;
    install(panelOverAllDevices(), announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer syncer(announcement, m_rig->manager.get());
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    for (const auto &device : m_rig->devices)
        syncer.addDevice(device.get());
    QTRY_COMPARE(added.count(), 3);
    QCOMPARE(syncer.definitionState(), Cus::Complete);

    QSignalSpy changed(&syncer, &DeviceSyncer::stateChanged);
    m_rig->devices.at(0)->setOnline(false);
    QCOMPARE(syncer.definitionState(), Cus::PartiallyOffline);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toBool(), true);
    QCOMPARE(syncer.onlineDeviceCount(), 2);
    m_rig->devices.at(1)->setOnline(false);
    m_rig->devices.at(2)->setOnline(false);
    QCOMPARE(syncer.definitionState(), Cus::Offline);
    // With no device online the values count as in step.
    QCOMPARE(syncer.valueState(), Cus::InSync);

    // A device of the definition that comes back has its values read.
    m_rig->devices.at(2)->setOnline(true);
    QCOMPARE(syncer.definitionState(), Cus::PartiallyOffline);
    QCOMPARE(syncer.valueState(), Cus::Syncing);
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);
    QCOMPARE(syncer.valueStateOfDevice(m_rig->devices.at(2).get()), Cus::InSync);
    QCOMPARE(syncer.valueStateOfDevice(m_rig->devices.at(0).get()), Cus::OutOfSync);
}

void TestDeviceSyncer::valuesAreReadForListeners()
{
    const auto definition = panelOverAllDevices();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    CusConValues stored = definition->defaultValues();
    stored.ctlValues[0].value = QVariant::fromValue(CusConGainValue(false, -6.0));
    writeValues(m_rig->devices.at(1).get(), *definition, stored);

    DeviceSyncer syncer(announcement, m_rig->manager.get());
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    for (const auto &device : m_rig->devices)
        syncer.addDevice(device.get());
    QTRY_COMPARE(added.count(), 3);

    QSignalSpy loaded(&syncer, &Cus::AbstractCusCon::valuesLoaded);
    QSignalSpy onDevice(&syncer, &DeviceSyncer::valuesChangedOnDevice);
    QSignalSpy perDevice(&syncer, &DeviceSyncer::valueStateChangedForDevice);
    syncer.addValueListener();
    QCOMPARE(syncer.valueState(), Cus::Syncing);
    QVERIFY(syncer.isBusy());
    // The second device's gain differs from the others': the values are
    // read, and the devices disagree.
    QTRY_COMPARE(syncer.valueState(), Cus::InSyncConflict);
    QCOMPARE(syncer.conflictingCtls(), QSet<int>{0});
    QVERIFY(!syncer.isBusy());
    // The first set that arrives becomes the controller's own values.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(onDevice.count(), 3);
    for (const QList<QVariant> &args : qAsConst(onDevice))
        QCOMPARE(args.at(0).value<CusConValueAddress>(), (CusConValueAddress{definition->id(), -1}));
    QCOMPARE(perDevice.count(), 6);
    QCOMPARE(syncer.values().ctlValues.size(), 2);
    QCOMPARE(syncer.valuesOfDevice(m_rig->devices.at(1).get()).ctlValues.at(0).value.value<CusConGainValue>(),
             CusConGainValue(false, -6.0));
    QCOMPARE(syncer.valuesOfDevice(m_rig->devices.at(0).get()).ctlValues.at(0).value.value<CusConGainValue>(),
             CusConGainValue(false, 0.0));
    QVERIFY(syncer.valuesOfDevice(nullptr).ctlValues.isEmpty());

    // A second listener while in step reads nothing again.
    perDevice.clear();
    syncer.addValueListener();
    QCOMPARE(syncer.valueListenerCount(), 2);
    QCOMPARE(syncer.valueState(), Cus::InSyncConflict);
    QVERIFY(perDevice.isEmpty());
    syncer.removeValueListener();
    syncer.removeValueListener();
    QCOMPARE(syncer.valueListenerCount(), 0);
    QCOMPARE(syncer.valueState(), Cus::InSyncConflict);
}

void TestDeviceSyncer::queuedFunctionsRunOnceInStep()
{
    QByteArray announcement;
    install(panelOverAllDevices(), announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer syncer(announcement, m_rig->manager.get());
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    for (const auto &device : m_rig->devices)
        syncer.addDevice(device.get());
    QTRY_COMPARE(added.count(), 3);

    // Out of step: the function waits and a reload starts.
    int runs = 0;
    QList<Cus::ValueState> seen;
    syncer.executeWhenInSync([&]() {
        ++runs;
        seen.append(syncer.valueState());
    });
    QCOMPARE(runs, 0);
    QCOMPARE(syncer.valueState(), Cus::Syncing);
    // While reading: it waits too.
    syncer.executeWhenInSync([&]() { ++runs; });
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);
    QCOMPARE(runs, 2);
    QCOMPARE(seen, QList<Cus::ValueState>{Cus::InSync});
    // In step: at once.
    syncer.executeWhenInSync([&]() { ++runs; });
    QCOMPARE(runs, 3);
    QTest::qWait(0);
    QCOMPARE(runs, 3);
}

void TestDeviceSyncer::muteValuesComeFromThePresets()
{
    const auto definition = panelOverAllDevices();
    QByteArray announcement;
    install(definition, announcement);
    if (QTest::currentTestFailed())
        return;
    // Output 0 of each device is fed by input 0; it is muted on the first
    // device only. The third device's preset has no input 0 fed at all.
    const TIAddr output0{"device", "output", 0};
    for (int i = 0; i < 3; ++i) {
        DPreset *preset = programPreset(m_rig->devices.at(size_t(i)).get());
        QVERIFY(preset);
        preset->copyFrom(*static_cast<Amp2MockDevice *>(m_rig->devices.at(size_t(i)).get())->livePreset(), true);
        QVERIFY(preset->exists(input0));
        for (int o = 0; preset->exists(TIAddr{"device", "output", o}); ++o)
            preset->setValue(TIAddr{"device", "output", o}.child(QStringLiteral("input-ref")), 255);
        if (i == 2)
            break;
        preset->setValue(output0.child(QStringLiteral("input-ref")), 0);
        preset->setValue(output0.child(QStringLiteral("speaker-component-channel-id")), 0);
        preset->setValue(output0.child(QStringLiteral("mute")), i == 0);
        preset->setValue(input0.child(QStringLiteral("mute")), false);
        QCOMPARE(preset->value(output0.child(QStringLiteral("input-ref"))).toInt(), 0);
    }

    DeviceSyncer syncer(announcement, m_rig->manager.get());
    syncer.addValueListener();
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    for (const auto &device : m_rig->devices)
        syncer.addDevice(device.get());
    QTRY_COMPARE(added.count(), 3);
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);
    auto muteOf = [](const CusConValues &values) { return values.ctlValues.at(1).value.value<CusConMuteValue>(); };
    QCOMPARE(muteOf(syncer.valuesOfDevice(m_rig->devices.at(0).get())), Pxa::Muted);
    QCOMPARE(muteOf(syncer.valuesOfDevice(m_rig->devices.at(1).get())), Pxa::NotMuted);
    QCOMPARE(muteOf(syncer.valuesOfDevice(m_rig->devices.at(2).get())), Pxa::NoState);
    QCOMPARE(muteOf(syncer.values()), Pxa::PartiallyMuted);

    // Muting the second device's output makes the controller muted everywhere
    // it has a say.
    QSignalSpy loaded(&syncer, &Cus::AbstractCusCon::valuesLoaded);
    QVERIFY(programPreset(m_rig->devices.at(1).get())->setValue(output0.child(QStringLiteral("mute")), true));
    QCOMPARE(muteOf(syncer.valuesOfDevice(m_rig->devices.at(1).get())), Pxa::Muted);
    QCOMPARE(muteOf(syncer.values()), Pxa::Muted);
    QCOMPARE(loaded.count(), 1);
    // A change that does not touch mute or routing changes nothing.
    QVERIFY(programPreset(m_rig->devices.at(1).get())->setValue(input0.child(QStringLiteral("gain")), -3.0));
    QCOMPARE(loaded.count(), 1);
    // Without listeners presets are not followed.
    syncer.removeValueListener();
    QVERIFY(programPreset(m_rig->devices.at(0).get())->setValue(output0.child(QStringLiteral("mute")), false));
    QCOMPARE(muteOf(syncer.values()), Pxa::Muted);
}

void TestDeviceSyncer::unreadableValuesMarkTheDevice()
{
    // A device over a communicator without wire: the test answers its commands.
    FakeCommunicator comm;
    FakeDevice device(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    device.uid = 0x51;
    BinaryConverter converter(m_registry.get());
    device.binaryConverter = &converter;
    CusConDefinition definition(QStringLiteral("Side"), QColor(Qt::green));
    CusConCtlDefinition delay;
    delay.name = "Wait";
    delay.type = Pxa::Delay;
    delay.connections.append({device.uid, input0});
    definition.addControl(delay);

    DeviceSyncer syncer(definition.announcement(), nullptr);
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    syncer.addDevice(&device);
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.answer(comm.queued.takeFirst(), QByteArray(), definition.devicePart(device.uid, *m_registry));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(syncer.definitionState(), Cus::Complete);

    syncer.addValueListener();
    QTRY_COMPARE(comm.queued.size(), 1);
    QTest::ignoreMessage(QtWarningMsg, "CusConTransfer block data invalid, size= 3");
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Pxa::RetrieveCusConValuesRequest to %1 failed: %2")
                                        .arg(device.toString(),
                                             AbstractRequest::failureReasonText(AbstractRequest::ApplicationError))));
    comm.answer(comm.queued.takeFirst(), QByteArray(), QByteArray("xyz"));
    QTRY_COMPARE(syncer.valueState(), Cus::OutOfSync);
    QVERIFY(syncer.hasUnreadableDevice());
    QVERIFY(syncer.values().ctlValues.isEmpty());

    // A read that times out or is refused is no format problem; a good read
    // clears the mark.
    syncer.requestValues(&device);
    QTRY_COMPARE(comm.queued.size(), 1);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Pxa::RetrieveCusConValuesRequest to %1 failed: %2")
                                        .arg(device.toString(),
                                             AbstractRequest::failureReasonText(AbstractRequest::Rejected))));
    comm.reject(comm.queued.takeFirst(), 2);
    QTRY_VERIFY(!syncer.hasUnreadableDevice());
    QCOMPARE(syncer.valueState(), Cus::OutOfSync);
    syncer.requestValues(&device);
    QTRY_COMPARE(comm.queued.size(), 1);
    CusConValues values = definition.defaultValues();
    values.ctlValues[0].value = 192;
    comm.answer(comm.queued.takeFirst(), QByteArray(), converter.cusConValuesToBinary(values));
    QTRY_COMPARE(syncer.valueState(), Cus::InSync);
    QVERIFY(!syncer.hasUnreadableDevice());
    QCOMPARE(syncer.values().ctlValues.at(0).value.toInt(), 192);
}

void TestDeviceSyncer::failedMergeMarksTheControllerInconsistent_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("error");
    // Four bytes are left of the share: not even the display name.
    QTest::newRow("short block") << -4
                                 << QStringLiteral("Failed parsing binary data: Tried reading 32 bytes, but only 4 bytes left");
    // The controls and the display name are there, the colour is cut off.
    QTest::newRow("colour cut short") << 2
                                      << QStringLiteral("Failed parsing binary data: Tried reading 4 bytes, but only 2 bytes left");
}

void TestDeviceSyncer::failedMergeMarksTheControllerInconsistent()
{
    QFETCH(int, cut);
    QFETCH(QString, error);
    FakeCommunicator comm;
    FakeDevice device(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    device.uid = 0x52;
    CusConDefinition definition(QStringLiteral("Side"), QColor(Qt::green));
    CusConCtlDefinition eq;
    eq.name = "Tone";
    eq.type = Pxa::EqParametric;
    eq.connections.append({device.uid, input0});
    eq.defaultValueEq = CusConEqValue(std::vector<EqBand>(5));
    definition.addControl(eq);
    const QByteArray share = definition.devicePart(device.uid, *m_registry);
    const QByteArray block = cut < 0 ? share.left(-cut) : share.left(share.size() - cut);

    DeviceSyncer syncer(definition.announcement(), nullptr);
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    syncer.addDevice(&device);
    QTRY_COMPARE(comm.queued.size(), 1);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Failed reading CusCon definition from %1 : %2")
                                                      .arg(device.toString(), error)));
    comm.answer(comm.queued.takeFirst(), QByteArray(), block);
    QTRY_COMPARE(added.count(), 1);
    QVERIFY(!syncer.definition().isConsistent());
    QCOMPARE(syncer.definitionState(), Cus::Inconsistent);
}

void TestDeviceSyncer::resourcesAreAskedOnlyForControlsThatUseThem()
{
    QByteArray announcement;
    install(panelOverAllDevices(), announcement);
    if (QTest::currentTestFailed())
        return;
    DeviceSyncer syncer(announcement, m_rig->manager.get());
    QSignalSpy added(&syncer, &Cus::AbstractCusCon::deviceAddedToDefinition);
    syncer.addDevice(m_rig->devices.at(0).get());
    QTRY_COMPARE(added.count(), 1);
    // Mute controls take no DSP resources.
    QVERIFY(syncer.devicesWithExhaustedResources(1).isEmpty());
    const bool tracked = m_rig->manager->resourceState(m_rig->devices.at(0).get()) != nullptr;
    if (!tracked)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Resource state for device %1 cannot be identified")
                                                          .arg(m_rig->devices.at(0)->toString())));
    QVERIFY(syncer.devicesWithExhaustedResources(0).isEmpty());
}

void TestDeviceSyncer::removingTheLastDeviceEndsTheSyncer()
{
    QByteArray announcement;
    install(panelOverAllDevices(), announcement);
    if (QTest::currentTestFailed())
        return;
    QPointer<DeviceSyncer> syncer = new DeviceSyncer(announcement, m_rig->manager.get());
    QSignalSpy added(syncer.data(), &Cus::AbstractCusCon::deviceAddedToDefinition);
    for (const auto &device : m_rig->devices)
        syncer->addDevice(device.get());
    QTRY_COMPARE(added.count(), 3);
    QCOMPARE(syncer->definitionState(), Cus::Complete);

    QVERIFY(!syncer->removeDevice(m_rig->devices.at(0).get()));
    QVERIFY(!syncer->definition().containsDevice(m_rig->devices.at(0)->uniqueId()));
    QCOMPARE(syncer->definitionState(), Cus::CtlsComplete);
    QVERIFY(!syncer->removeDevice(m_rig->devices.at(1).get()));
    QVERIFY(syncer->removeDevice(m_rig->devices.at(2).get()));
    QCOMPARE(syncer->definitionState(), Cus::Erased);
    QTRY_VERIFY(syncer.isNull());
}

void TestDeviceSyncer::destroyingEveryDeviceEndsTheSyncer()
{
    QByteArray announcement;
    install(panelOverAllDevices(), announcement);
    if (QTest::currentTestFailed())
        return;
    QPointer<DeviceSyncer> syncer = m_rig->startSyncer(announcement);
    QVERIFY(syncer);
    QSignalSpy changed(syncer.data(), &DeviceSyncer::stateChanged);

    // Devices destroyed before the syncer that holds them.
    m_rig->destroyDevice(0);
    QCOMPARE(syncer->devices().size(), 2);
    QCOMPARE(syncer->definitionState(), Cus::CtlsComplete);
    QCOMPARE(syncer->valueState(), Cus::InSync);
    m_rig->destroyDevice(2);
    QCOMPARE(syncer->devices(), QSet<Pxa::Device *>({m_rig->devices.at(1).get()}));
    m_rig->destroyDevice(1);
    QVERIFY(syncer->devices().isEmpty());
    QCOMPARE(syncer->definitionState(), Cus::Erased);
    QVERIFY(!syncer->isBusy());
    QTRY_VERIFY(syncer.isNull());
    QVERIFY(!changed.isEmpty());
}

HALCYRA_TEST_MAIN(TestDeviceSyncer)
#include "tst_devicesyncer.moc"
