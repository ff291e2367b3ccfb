/*
 * Checks a SyncManagerAmp against a simulated device living in the same process, with no link or
 * emulator between them. init() stores the presets in the device, recalls the user preset and
 * builds the model and the manager; connectAll() then brings the categories into step in two
 * stages, and the tests start from there. Changes are made on one side and looked for on the
 * other, and the last test destroys the device while requests are open. The manager borrows both
 * the model and the device, so cleanup() releases it first.
 */
#include <QtTest>
#include <memory>

#include "pxa/request/simplecommandrequest.h"
#include "pxl/core/metatypes.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/demodevices/zormockdevice.h"

#include "amp1rig.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;

namespace {
const TIAddr syncManagerAmpSimulatedBaseNameAddr{"device", "base", "name"};
}

// The first-generation amplifier's sync manager over a demo ZOR device:
// two stored presets ("Stage" at 0, "Hall" at 1) and a user preset over
// "Stage" at user place 0, which runs.
class TestSyncManagerAmpSimulated : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectToEveryCategoryInStep();
    void recallReachesTheModel();
    void modelEditReachesTheDevice();
    void vanishingDeviceEndsEverything();

private:
    bool connectAll();
    bool waitCombined(AbstractSyncManager::LinkState state, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return manager->combinedSyncState() == state; }, ms);
    }

    std::unique_ptr<Amp1Presets> presets;
    std::unique_ptr<Pxa::MockDevice> device;
    // The same object as device, seen as its concrete type and not owned; it dangles once device
    // is reset.
    ZorMockDevice *zor = nullptr;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<SyncManagerAmp> manager;
};

void TestSyncManagerAmpSimulated::initTestCase()
{
    registerMetaTypes();
    presets = std::make_unique<Amp1Presets>();
}

void TestSyncManagerAmpSimulated::init()
{
    MockDeviceBuilder builder(&presets->registry);
    device = builder.build();
    zor = qobject_cast<ZorMockDevice *>(device.get());
    QVERIFY(zor);
    zor->setResponseDelay(1);
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    // The order of adding decides the places: "Stage" gets 0 and "Hall" 1, which the user preset's
    // base index and the recall tests count on.
    QVERIFY(zor->addPreset(*stage));
    QVERIFY(zor->addPreset(*presets->base(QStringLiteral("Hall"))));
    QVERIFY(zor->addPresetImage(presets->image(*presets->user(*stage, 0, QStringLiteral("Evening"))), true));
    Outcome recalled;
    // The recall must finish before the manager is built, so that the manager meets a device
    // already running the user preset. Index(0, true, 0) is the user preset at place 0; the base
    // then reported is "Stage", Index(0, false, 0).
    watch(zor->recallPreset(Index(0, true, 0), 0), recalled);
    QTRY_COMPARE(recalled.finished, 1);
    QCOMPARE(zor->basePreset(), Index(0, false, 0));
    live = presets->make(6501);
    manager = std::make_unique<SyncManagerAmp>(live.get(), device.get());
}

void TestSyncManagerAmpSimulated::cleanup()
{
    manager.reset();
    live.reset();
    device.reset();
}

// The Preset category is demanded last, once the other categories are in step and the list syncer
// knows the active base preset. Returns false if either stage times out or no active base is
// known, so callers wrap it in QVERIFY.
bool TestSyncManagerAmpSimulated::connectAll()
{
    manager->addCategoryDemand({0, 1, 2, 5});
    if (!waitCombined(AbstractSyncManager::InSync) || !manager->presetListSyncer()->activeBaseIdx())
        return false;
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    return waitCombined(AbstractSyncManager::InSync);
}

void TestSyncManagerAmpSimulated::connectToEveryCategoryInStep()
{
    QVERIFY(connectAll());
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
    // The list counts as read from the start; a reload reads it.
    manager->reloadPresetList();
    // Read without waiting: the reload must show as Syncing at once, or the wait below could pass
    // on the old state.
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::Syncing);
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    // Two stored presets and the user preset make three.
    QCOMPARE(manager->presetListSyncer()->presetList().count(0), 3);
    QCOMPARE(live->value(syncManagerAmpSimulatedBaseNameAddr).toString(), QStringLiteral("Stage"));
    QCOMPARE(live->value(TIAddr{"device", "base", "preset-idx"}).toInt(), 0);
    QCOMPARE(manager->liveSyncer()->state(), LiveSyncer::Synced);
}

void TestSyncManagerAmpSimulated::recallReachesTheModel()
{
    QVERIFY(connectAll());
    Outcome outcome;
    watch(manager->recallPresetByIndex(Index(1, false, 0)), outcome);
    QTRY_COMPARE(outcome.finished, 1);
    // The finished request covers the recall itself; the model has the new preset after the sync
    // that follows.
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    QCOMPARE(live->value(syncManagerAmpSimulatedBaseNameAddr).toString(), QStringLiteral("Hall"));
    QCOMPARE(live->value(TIAddr{"device", "base", "preset-idx"}).toInt(), 1);
}

void TestSyncManagerAmpSimulated::modelEditReachesTheDevice()
{
    QVERIFY(connectAll());
    const TIAddr gain{"device", "input", 0, "gain"};
    live->setValue(gain, -7.5);
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    // Compared with what the model holds now and not with -7.5, so the check also stands if the
    // model keeps a rounded gain.
    QTRY_COMPARE(zor->livePreset()->value(gain).toDouble(), live->value(gain).toDouble());
    QVERIFY(zor->isLiveModified());
}

void TestSyncManagerAmpSimulated::vanishingDeviceEndsEverything()
{
    QVERIFY(connectAll());
    // Slow enough that the resync and both writes below are still unanswered when the device is
    // destroyed.
    zor->setResponseDelay(200);
    int successes = 0;
    int failures = 0;
    manager->resync([&] { ++successes; }, [&] { ++failures; });
    // A QPointer turns null when the request object is deleted, which is how the test sees later
    // that the request is gone.
    QPointer<Pxa::AbstractRequest> input = manager->setUserInput(2);
    manager->setMasterGain(-3.0, true);
    QVERIFY(input);
    QVERIFY(manager->isMasterGainWritePending());

    // From here on zor dangles and must not be used. cleanup() resets device again, which does
    // nothing on an empty pointer.
    device.reset();
    // The resync ended, every request of the manager ended, nothing waits.
    QCOMPARE(failures, 1);
    QCOMPARE(successes, 0);
    QVERIFY(!manager->isMasterGainWritePending());
    QCOMPARE(manager->liveSyncer()->pendingCount(), 0);
    QCOMPARE(manager->liveSyncer()->inFlightCount(), 0);
    // Polled, unlike the checks above, as the request object may be deleted later from the event
    // loop.
    QTRY_VERIFY(!input);
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::OutOfSync);
    QCOMPARE(manager->device(), nullptr);
    // A later resync fails at once instead of waiting.
    manager->resync([&] { ++successes; }, [&] { ++failures; });
    QCOMPARE(failures, 2);
    // Longer than the 200 ms response delay, so a late answer would have had time to arrive and
    // wrongly report a success.
    QTest::qWait(300);
    QCOMPARE(successes, 0);
}

HALCYRA_TEST_MAIN(TestSyncManagerAmpSimulated)
#include "tst_syncmanageramp_demo.moc"
