#include <QtTest>
#include <memory>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/linktiming.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/dspresources/deviceresourcestate.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanagerbase.h"

#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "support/udpemulator.h"

using namespace Pxl;
using Emu::EmulatedDevice;
using Emu::UdpEmulator;

namespace {

constexpr quint32 FirstUid = 0xD0000000u;
constexpr int PulseType = 0x09;

// A second-generation amplifier as the emulator plays it: its device data and
// empty preset and crossover lists, enough for the manager's standing demand.
void playAmp2(EmulatedDevice *device)
{
    const Pxa::DeviceData data = ::device(176, "1.2.0.0");
    device->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
    device->setReadData(0x03, QByteArray(4, '\0'));
}

int deviceDataReads(UdpEmulator &emu, int host)
{
    int n = 0;
    emu.run([&] { n = emu.device(host)->payloadsOfType(0x02).size(); });
    return n;
}

int pulsesOf(UdpEmulator &emu, int host)
{
    int n = 0;
    emu.run([&] { n = emu.device(host)->payloadsOfType(PulseType, 5).size(); });
    return n;
}

} // namespace

// The device manager against emulated devices on loopback: discovery,
// initialisation, retries, moves, and the keep-alive ending at shut-down.
class TestDeviceManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void findsAndInitialisesDevices_data();
    void findsAndInitialisesDevices();
    void deviceAnsweringOnlyAfterRetries();
    void deviceThatMovesKeepsItsObjectAndManager();
    void deviceThatVanishesAndReturns();
    void newUniqueIdAtTheSameAddressIsANewDevice();
    void unsupportedProtocolVersionsAreIgnored();
    void deviceOfflineBeforeItsDataIsAskedAgainWhenBack();
    void shutDownStopsEveryPulse();
    void demoDevicesRegisterThemselves();
    void destroyedDeviceLeavesNothingBehind();

private:
    // Emulated amplifiers on 127.0.0.2 onwards, watched by a fresh manager.
    // setup runs for every device in the emulator's thread before the manager starts.
    void startDevices(int count, const std::function<void(EmulatedDevice *)> &setup = {});
    bool waitForDevices(int count, int ms = 60000);
    bool allInSync() const;
    // The devices not in sync with their states, for a failure message.
    QString notInSync() const;

    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<LinkTimingGuard> m_timing;
    std::unique_ptr<UdpEmulator> emu;
    std::unique_ptr<DeviceManager> manager;
    QList<Pxa::Device *> found;
};

void TestDeviceManager::initTestCase()
{
    // A hundred devices log every step; the test reads no debug line.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDeviceManager::init()
{
    m_timing = std::make_unique<LinkTimingGuard>(Emu::EmulatedDeviceLink::quickTiming());
    found.clear();
}

void TestDeviceManager::cleanup()
{
    if (manager)
        manager->onAboutToQuit();
    manager.reset();
    emu.reset();
    m_timing.reset();
}

void TestDeviceManager::startDevices(int count, const std::function<void(EmulatedDevice *)> &setup)
{
    emu = std::make_unique<UdpEmulator>();
    QVERIFY(emu->runInOwnThread());
    emu->run([&] {
        for (int n = 2; n < 2 + count; ++n) {
            EmulatedDevice *d = emu->addDevice(n, FirstUid + quint32(n));
            QVERIFY(d);
            playAmp2(d);
            if (setup)
                setup(d);
        }
    });
    manager = std::make_unique<DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, emu->port());
    connect(manager.get(), &DeviceManager::deviceFound, this, [this](Pxa::Device *d) { found.append(d); });
    manager->ipExchanger()->setWatchlist(emu->addresses());
    manager->initIpPolling();
}

bool TestDeviceManager::waitForDevices(int count, int ms)
{
    return QTest::qWaitFor([&] { return found.size() >= count; }, ms);
}

QString TestDeviceManager::notInSync() const
{
    QStringList states;
    for (Pxa::Device *d : found) {
        const SyncManagerBase *m = manager->syncManager(d);
        if (!m || m->combinedSyncState() != AbstractSyncManager::InSync)
            states << QStringLiteral("%1: %2").arg(d->uniqueId(), 0, 16).arg(m ? int(m->combinedSyncState()) : -1);
    }
    return states.join(QStringLiteral(", "));
}

bool TestDeviceManager::allInSync() const
{
    for (Pxa::Device *d : found) {
        const SyncManagerBase *m = manager->syncManager(d);
        if (!m || m->combinedSyncState() != AbstractSyncManager::InSync)
            return false;
    }
    return true;
}

void TestDeviceManager::findsAndInitialisesDevices_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("ten") << 10;
    QTest::newRow("a hundred") << 100;
}

void TestDeviceManager::findsAndInitialisesDevices()
{
    QFETCH(int, count);
    // The program's own timing, with the patience of a slow network: a
    // hundred devices answer well within it on loopback, while a busy
    // machine's pauses (a CI runner building beside the tests) would
    // otherwise pass for lost answers and leave a device out of sync.
    Pxa::LinkTiming patient = Pxa::LinkTiming::defaults();
    patient.v2AttemptTimeoutMs *= 4;
    patient.commandTimeoutMs *= 4;
    patient.connectionTimeoutMs *= 4;
    const LinkTimingGuard timing(patient);
    startDevices(count);
    QVERIFY(waitForDevices(count));
    QCOMPARE(found.size(), count);
    QCOMPARE(manager->devices().size(), count);
    QTRY_VERIFY2_WITH_TIMEOUT(allInSync(), qPrintable(notInSync()), 60000);
    for (Pxa::Device *d : found) {
        SyncManagerBase *m = manager->syncManager(d);
        QVERIFY(m);
        // The standing demand: connected, preset list and device data in step.
        for (int c : {AbstractSyncManager::Connection, AbstractSyncManager::PresetList,
                      AbstractSyncManager::DeviceData})
            QVERIFY(m->isCategoryDemanded(c));
        QCOMPARE(int(d->deviceData().deviceTypeId()), 176);
        QCOMPARE(manager->devices().value(d->uniqueId()), d);
    }
}

void TestDeviceManager::deviceAnsweringOnlyAfterRetries()
{
    // The device refuses its device data until told otherwise.
    startDevices(1, [](EmulatedDevice *d) { d->setRefusedTypes({0x02}, 1); });
    QTRY_COMPARE_WITH_TIMEOUT(manager->pendingRetryCount(), 1, 10000);
    // Retried again and again, always by one timer.
    QTRY_VERIFY_WITH_TIMEOUT(pulsesOf(*emu, 2) == 0 && deviceDataReads(*emu, 2) >= 3, 10000);
    QVERIFY(manager->pendingRetryCount() <= 1);
    QVERIFY(found.isEmpty());
    emu->run([&] { emu->device(2)->setRefusedTypes({}, 0); });
    QVERIFY(waitForDevices(1));
    QCOMPARE(found.first()->uniqueId(), FirstUid + 2);
    QTRY_COMPARE(manager->pendingRetryCount(), 0);
}

void TestDeviceManager::deviceThatMovesKeepsItsObjectAndManager()
{
    // The same device also sits on 127.0.0.3, silent for now.
    startDevices(1);
    emu->run([&] {
        EmulatedDevice *other = emu->addDevice(3, FirstUid + 2);
        playAmp2(other);
        other->faults().dropIncoming = 1.0;
    });
    manager->ipExchanger()->setWatchlist(emu->addresses());
    QVERIFY(waitForDevices(1));
    Pxa::Device *device = found.first();
    SyncManagerBase *syncManager = manager->syncManager(device);
    QTRY_VERIFY_WITH_TIMEOUT(allInSync(), 10000);

    emu->run([&] {
        emu->device(2)->faults().dropIncoming = 1.0;
        emu->device(3)->faults().dropIncoming = 0.0;
    });
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionInfo().address, UdpEmulator::address(3), 10000);
    QCOMPARE(found.size(), 1);
    QCOMPARE(manager->devices().size(), 1);
    QCOMPARE(manager->syncManager(device), syncManager);
    QVERIFY(syncManager->isCategoryDemanded(AbstractSyncManager::PresetList));
    QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && allInSync(), 10000);
}

void TestDeviceManager::deviceThatVanishesAndReturns()
{
    startDevices(1);
    QVERIFY(waitForDevices(1));
    Pxa::Device *device = found.first();
    QTRY_VERIFY_WITH_TIMEOUT(allInSync(), 10000);
    emu->run([&] { emu->device(2)->faults().dropIncoming = 1.0; });
    QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), 10000);
    QVERIFY(!allInSync());
    emu->run([&] { emu->device(2)->faults().dropIncoming = 0.0; });
    QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && allInSync(), 10000);
    QCOMPARE(found.size(), 1);
}

void TestDeviceManager::newUniqueIdAtTheSameAddressIsANewDevice()
{
    startDevices(1);
    QVERIFY(waitForDevices(1));
    emu->run([&] { emu->device(2)->setUniqueId(FirstUid + 100); });
    QVERIFY(waitForDevices(2));
    QCOMPARE(found.at(1)->uniqueId(), FirstUid + 100);
    QVERIFY(found.at(1) != found.at(0));
    QCOMPARE(manager->devices().size(), 2);
}

void TestDeviceManager::unsupportedProtocolVersionsAreIgnored()
{
    DeviceManager local(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    QTest::ignoreMessage(QtWarningMsg, "registerNewProtocol: Ignoring unsupported pv# 0");
    local.registerNewProtocol(QHostAddress(QStringLiteral("127.0.0.2")), 7, 0);
    QTest::ignoreMessage(QtWarningMsg, "onlineStateChanged: Ignoring unsupported pv# 0");
    local.onlineStateChanged(QHostAddress(QStringLiteral("127.0.0.2")), 7, 0, true);
    QVERIFY(local.devices().isEmpty());
}

void TestDeviceManager::deviceOfflineBeforeItsDataIsAskedAgainWhenBack()
{
    // No exchanger engine for the address: every device-data query fails at
    // once, which starts the retry timer.
    DeviceManager local(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    const QHostAddress address(QStringLiteral("127.0.0.2"));
    LogCapture log;
    local.onlineStateChanged(address, 0x77, 1, true);
    QTRY_COMPARE(local.pendingRetryCount(), 1);
    local.onlineStateChanged(address, 0x77, 1, false);
    QTRY_COMPARE(local.pendingRetryCount(), 0);
    QVERIFY(log.lines().contains(QStringLiteral(
        "warning: Wanted queryDeviceData, but device (last seen under 127.0.0.2 ) isn't found online.")));
    log.clear();
    // Reported again: the same object is asked again (and fails again here).
    local.onlineStateChanged(address, 0x77, 1, true);
    QVERIFY(!log.lines().join('\n').contains(QStringLiteral("isn't found online")));
    QTRY_COMPARE(local.pendingRetryCount(), 1);
    QVERIFY(local.devices().isEmpty());
}

void TestDeviceManager::shutDownStopsEveryPulse()
{
    startDevices(3);
    QVERIFY(waitForDevices(3));
    QTRY_VERIFY_WITH_TIMEOUT(allInSync(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pulsesOf(*emu, 2) >= 2, 10000);
    manager->onAboutToQuit();
    // Let the closing pulses arrive, then watch the wire for several periods.
    const int period = Pxa::LinkTiming::current().pulsePeriodMs;
    QTest::qWait(period);
    QList<int> after;
    for (int host = 2; host < 5; ++host)
        after << pulsesOf(*emu, host);
    QTest::qWait(4 * period);
    for (int host = 2; host < 5; ++host)
        QCOMPARE(pulsesOf(*emu, host), after.at(host - 2));
}

void TestDeviceManager::demoDevicesRegisterThemselves()
{
    DeviceManager local(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    QList<Pxa::Device *> seen;
    connect(&local, &DeviceManager::deviceFound, this, [&](Pxa::Device *d) { seen.append(d); });
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    const std::unique_ptr<Pxa::MockDevice> amp2 = builder.build();
    // Type 64 runs presets of type 6401: such a device has no sync manager.
    builder.setDeviceTypeId(64);
    const std::unique_ptr<Pxa::MockDevice> other = builder.build();
    local.addDevice(amp2.get());
    local.addDevice(other.get());
    QCOMPARE(seen, (QList<Pxa::Device *>{amp2.get(), other.get()}));
    QVERIFY(local.syncManager(amp2.get()));
    QVERIFY(!local.syncManager(other.get()));
    UserPresetListModel *model = local.userPresetListModel(amp2.get());
    QVERIFY(model);
    QCOMPARE(local.userPresetListModel(amp2.get()), model);
    QVERIFY(!local.userPresetListModel(other.get()));
    // A demand made by the manager goes with the manager.
    SyncManagerBase *m = local.syncManager(amp2.get());
    QVERIFY(m->isCategoryDemanded(AbstractSyncManager::DeviceData));
    local.onAboutToQuit();
}

void TestDeviceManager::destroyedDeviceLeavesNothingBehind()
{
    DeviceManager local(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<Pxa::MockDevice> gone = builder.build();
    const std::unique_ptr<Pxa::MockDevice> stays = builder.build();
    local.addDevice(gone.get());
    local.addDevice(stays.get());
    const QPointer<SyncManagerBase> goneManager = local.syncManager(gone.get());
    const QPointer<DeviceResourceState> goneResources = local.resourceState(gone.get());
    const QPointer<UserPresetListModel> goneModel = local.userPresetListModel(gone.get());
    QVERIFY(goneManager && goneResources && goneModel);
    SyncManagerBase *staysManager = local.syncManager(stays.get());
    QVERIFY(staysManager);

    Pxa::Device *const goneAddress = gone.get();
    gone.reset();
    // Everything kept for the device went in the same turn.
    QVERIFY(goneManager.isNull());
    QVERIFY(goneResources.isNull());
    QVERIFY(goneModel.isNull());
    QVERIFY(!local.knownDevices().contains(goneAddress));
    QVERIFY(!local.syncManager(goneAddress));
    QVERIFY(!local.resourceState(goneAddress));
    QVERIFY(!local.userPresetListModel(goneAddress));
    // The other device keeps its own, with its standing demand.
    QCOMPARE(local.syncManager(stays.get()), staysManager);
    QVERIFY(staysManager->isCategoryDemanded(AbstractSyncManager::DeviceData));
    QCOMPARE(local.knownDevices(), QSet<Pxa::Device *>({stays.get()}));

    // Devices registered later get their own, whatever address they are
    // given (the allocator often hands out the freed one again).
    for (int i = 0; i < 4; ++i) {
        const std::unique_ptr<Pxa::MockDevice> later = builder.build();
        local.addDevice(later.get());
        SyncManagerBase *manager = local.syncManager(later.get());
        QVERIFY(manager);
        QCOMPARE(manager->device(), later.get());
        QVERIFY(manager->isCategoryDemanded(AbstractSyncManager::DeviceData));
        DeviceResourceState *resources = local.resourceState(later.get());
        QVERIFY(resources);
        UserPresetListModel *model = local.userPresetListModel(later.get());
        QVERIFY(model);
    }
    QCOMPARE(local.knownDevices(), QSet<Pxa::Device *>({stays.get()}));
    local.onAboutToQuit();
}

HALCYRA_TEST_MAIN(TestDeviceManager)
#include "tst_devicemanager.moc"
