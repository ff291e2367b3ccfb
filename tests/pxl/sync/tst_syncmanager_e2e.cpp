#include <QtTest>
#include <memory>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxl/core/metatypes.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxl/sync/livesyncer.h"
#include "pxl/sync/syncmanagerbase.h"

#include "support/developerpresets.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/syncmanagerrig.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

constexpr quint32 Uid = 0x5A110002;

QList<QByteArray> pulsesOnTheWire(const Emu::EmulatedDevice *device)
{
    return device->payloadsOfType(0x09, 5);
}

// The payloads of the live command messages the emulated device took.
QList<QByteArray> liveMessagesOnTheWire(const Emu::EmulatedDevice *device)
{
    return device->payloadsOfType(0x01, 16);
}

} // namespace

// The shared sync manager layers against the UDP device emulator. The device
// here is the library's device object behind the real link; a demo
// device fits the same manager rig.
class TestSyncManagerEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerMetaTypes(); }
    void init();
    void cleanup();
    void connectToEveryCategoryInStep();
    void deviceGoingSilentAndComingBack();
    void refusalThenTakeOver();
    void liveEditsAndDeviceChangesCrossTheWire();

private:
    bool waitCombined(AbstractSyncManager::LinkState state, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return manager->combinedSyncState() == state; }, ms);
    }

    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    std::unique_ptr<RecordingSyncManager> manager;
};

void TestSyncManagerEndToEnd::init()
{
    link = std::make_unique<Emu::EmulatedDeviceLink>(Uid);
    QVERIFY(link->start());
    manager = std::make_unique<RecordingSyncManager>(link->device);
    for (int c : {AbstractSyncManager::PresetList, AbstractSyncManager::DeviceData, AbstractSyncManager::Preset})
        manager->actions.insert(c, finishStep());
}

void TestSyncManagerEndToEnd::cleanup()
{
    manager.reset();
    link.reset();
}

void TestSyncManagerEndToEnd::connectToEveryCategoryInStep()
{
    manager->addCategoryDemand({0, 1, 2, 4, 5});
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    for (int c : manager->categories)
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
    // Every pulse asks for the monitoring stream, and none takes over.
    QTRY_VERIFY(pulsesOnTheWire(link->emulated).size() >= 2);
    for (const QByteArray &pulse : pulsesOnTheWire(link->emulated)) {
        QCOMPARE(int(quint8(pulse.at(4))), int(demandedMonitoringPeriod()));
        QCOMPARE(int(pulse.at(1)), 0);
    }
}

void TestSyncManagerEndToEnd::deviceGoingSilentAndComingBack()
{
    manager->addCategoryDemand({0, 1, 2});
    QVERIFY(waitCombined(AbstractSyncManager::InSync));

    link->emulated->faults().dropIncoming = 1.0;
    QVERIFY(waitCombined(AbstractSyncManager::OutOfSync));
    QCOMPARE(manager->pulser()->state(), Pxa::ConnectionPulser::Stopped);
    QVERIFY(!manager->pulser()->isTimerRunning());
    for (int c : manager->categories)
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::OutOfSync);

    // Until the link has found the device again a resync fails at once, as
    // a resync that the device manager or the user starts would; the first
    // one after that brings everything back in step.
    link->emulated->faults().dropIncoming = 0.0;
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->combinedSyncState() == AbstractSyncManager::InSync),
                             10000);
}

void TestSyncManagerEndToEnd::refusalThenTakeOver()
{
    link->emulated->faults().errorCode = 3;
    link->emulated->faults().errorCount = 1;
    manager->addCategoryDemand({0, 1});
    QTRY_COMPARE(manager->pulser()->state(), Pxa::ConnectionPulser::Stopped);
    QCOMPARE(manager->combinedSyncState(), AbstractSyncManager::OutOfSync);

    // The refused pulse and the closing pulse.
    QTRY_COMPARE(pulsesOnTheWire(link->emulated).size(), 2);
    const int before = 2;
    const int stepsBefore = manager->steps.size();
    manager->takeOverAndResync();
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    const QList<QByteArray> pulses = pulsesOnTheWire(link->emulated);
    QVERIFY(pulses.size() > before);
    QCOMPARE(int(pulses.at(before).at(1)), 1);
    // The forced resync ran the preset list again.
    QTRY_VERIFY(manager->steps.size() > stepsBefore);
}

void TestSyncManagerEndToEnd::liveEditsAndDeviceChangesCrossTheWire()
{
    const DeveloperPresets presets;
    link->device->init(::device(176, "1.0.0.0"), nullptr, nullptr, 1, {}, nullptr);
    std::unique_ptr<Pxa::DPreset> preset = presets.make(4001);
    preset->setPresetTypeId(4001);
    preset->deviceItem()->setChildCount("input", 4);
    LiveSyncer live(preset.get(), link->device);
    live.setState(LiveSyncer::Synced);

    // Twelve edits of one batch all reach the device, in the order of the edits.
    const char *tags[] = {"gain", "mute", "solo"};
    QList<Pxa::TIAddr> edited;
    for (int i = 0; i < 12; ++i) {
        const Pxa::TIAddr a = Pxa::TIAddr{"device", "input", i % 4}.child(QString::fromLatin1(tags[i / 4]));
        preset->setValue(a, i < 4 ? QVariant(-1.0 - i) : QVariant(!preset->value(a).toBool()));
        edited.append(a);
    }
    QTRY_COMPARE(live.state(), LiveSyncer::Synced);
    const QList<QByteArray> sent = liveMessagesOnTheWire(link->emulated);
    QCOMPARE(sent.size(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(sent.at(i), Pxa::liveValueRecord(edited.at(i), *preset, false).bytes);

    // A change made on the device reaches the model and is not sent back.
    const Pxa::TIAddr mute{"device", "input", 3, "mute"};
    const bool before = preset->value(mute).toBool();
    link->emulated->sendNotification(0x01, Pxa::binaryValueRecord(mute, before ? 0 : 1, false).bytes);
    QTRY_COMPARE(preset->value(mute).toBool(), !before);
    QCOMPARE(live.state(), LiveSyncer::Synced);
    QCOMPARE(liveMessagesOnTheWire(link->emulated).size(), 12);
}

HALCYRA_TEST_MAIN(TestSyncManagerEndToEnd)
#include "tst_syncmanager_e2e.moc"
