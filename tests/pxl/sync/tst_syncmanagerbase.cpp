/*
 * Exercises the bookkeeping a sync manager does per category: demand counts, link states, the
 * combined state, progress and the keep-alive pulse. Tests drive a RecordingSyncManager over a
 * fake device; it records each started step in steps, an entry in actions decides how a step ends,
 * and a step without one stays Syncing. Commands land in the fake communicator's queue and stay
 * open until a test answers them. Signals and steps add up over a test, so tests clear them before
 * the act they measure.
 */
#include <QtTest>

#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"
#include "pxl/core/metatypes.h"
#include "pxl/sync/syncmanagerbase.h"

#include "support/linktimingguard.h"
#include "support/requestfakes.h"
#include "support/syncmanagerrig.h"
#include "support/testmain.h"

using namespace Pxl;
using LinkState = AbstractSyncManager::LinkState;

Q_DECLARE_METATYPE(QVector<int>)

namespace {

const Pxa::ConnectionInfo info(QHostAddress(QStringLiteral("127.0.0.2")));

// A request whose progress and end the test sets.
class StepRequest : public Pxa::AbstractRequest
{
public:
    bool isStarted() const override { return true; }
    bool isFinished() const override { return done; }
    // A finished request reports 1.0 whatever advance() stored last, so one advanced to 0.5 and
    // then finished counts in full.
    double progress() const override { return done ? 1.0 : current; }
    Pxa::DeviceErrorCode errorCode() const override { return {}; }
    void cancel() override {}

    void advance(double p)
    {
        current = p;
        emit progressed(p);
    }
    void finish()
    {
        // Set before the signal, so that slots already see isFinished() as true and progress() as
        // 1.0. Deletion is left to the event loop because the object is still emitting here; a
        // test must not touch the pointer once events have run.
        done = true;
        emit finished();
        deleteLater();
    }

    double current = 0.0;
    bool done = false;
};

// Reads the fifth payload byte as unsigned, giving 0 to 255. A header of another type or a payload
// under five bytes gives -1, which no byte can equal, so a comparison with 0 cannot pass by
// accident.
int monitoringOfPulse(const Pxa::DeviceCommand &command)
{
    const auto *h = dynamic_cast<const Pxa::BasicHeader *>(command.header.data());
    return h && h->payload().size() >= 5 ? quint8(h->payload().at(4)) : -1;
}

// A fake device, its communicator and a recording manager over it.
struct Rig
{
    // Declared first and so destroyed last: the device is built on its address.
    FakeCommunicator comm;
    FakeDevice *device = new FakeDevice(&comm, info);
    RecordingSyncManager manager{device};
    QSignalSpy changes{&manager, &AbstractSyncManager::linkStateChanged};

    // The device goes while the manager is still alive, since members are destroyed only after
    // this body has run. A test using the rig must not delete the device itself.
    ~Rig() { delete device; }

    // Demands the connection and answers its first pulse.
    bool connect()
    {
        // The pulse may be queued only once events run, hence the wait. Each wait gives up after
        // two seconds and the result is false, so callers wrap this in QVERIFY.
        manager.addCategoryDemand({AbstractSyncManager::Connection});
        if (!QTest::qWaitFor([&] { return !comm.queued.isEmpty(); }, 2000))
            return false;
        // The last command is the pulse only while nothing else has been queued, so connect before
        // causing other commands.
        comm.answer(comm.queued.last());
        return QTest::qWaitFor(
            [&] { return manager.categorySyncState(AbstractSyncManager::Connection) == AbstractSyncManager::InSync; },
            2000);
    }
};

} // namespace

class TestSyncManagerBase : public QObject
{
    Q_OBJECT
    const LinkTimingGuard timing{Pxa::LinkTiming::defaults()};

private slots:
    void initTestCase() { registerMetaTypes(); }
    void combinedState_data();
    void combinedState();
    void demandResynchronisesOnlyWhatIsOutOfStep();
    void demandCountsMayGoBelowZero();
    void monitoringFollowsConnectionWhileDemanded();
    void stoppedKeepAliveDrivesEveryCategoryOutOfStep();
    void firstStoredStateIsReported();
    void progressIsTheWeightedSumOfSteps();
    void failingStepLeavesItsCategoryOutOfStepUntilResync();
    void takeOverResynchronisesEverythingDemanded();
    void deviceGoneMidSyncEndsEverything();
};

void TestSyncManagerBase::combinedState_data()
{
    QTest::addColumn<QVector<int>>("demanded");
    QTest::addColumn<QVector<int>>("states"); // of categories 1 and 4
    QTest::addColumn<int>("combined");

    // The rows fix a precedence among demanded categories: OutOfSync wins over Syncing, Syncing
    // over Unreadable, Unreadable over InSync. The pairs with Syncing stand in both orders, so a
    // result taken from just the first or the last category would fail.
    const int in = AbstractSyncManager::InSync, sy = AbstractSyncManager::Syncing,
              out = AbstractSyncManager::OutOfSync, un = AbstractSyncManager::Unreadable;
    QTest::newRow("nothing demanded") << QVector<int>{} << QVector<int>{out, out} << in;
    QTest::newRow("unreadable, syncing") << QVector<int>{1, 4} << QVector<int>{un, sy} << sy;
    QTest::newRow("syncing, unreadable") << QVector<int>{1, 4} << QVector<int>{sy, un} << sy;
    QTest::newRow("out of sync first") << QVector<int>{1, 4} << QVector<int>{out, sy} << out;
    QTest::newRow("out of sync last") << QVector<int>{1, 4} << QVector<int>{sy, out} << out;
    QTest::newRow("in sync, unreadable") << QVector<int>{1, 4} << QVector<int>{in, un} << un;
    QTest::newRow("both in sync") << QVector<int>{1, 4} << QVector<int>{in, in} << in;
    // Category 4 is out of step but not demanded, so it has no say.
    QTest::newRow("only the in-sync one demanded") << QVector<int>{1} << QVector<int>{in, out} << in;
}

void TestSyncManagerBase::combinedState()
{
    QFETCH(QVector<int>, demanded);
    QFETCH(QVector<int>, states);
    QFETCH(int, combined);

    Rig rig;
    // Demands come first because adding one for an out-of-step category starts its step and makes
    // it Syncing, which would overwrite an OutOfSync stored earlier.
    for (int c : demanded)
        rig.manager.addCategoryDemand({c});
    rig.manager.setCategorySyncState(1, LinkState(states.at(0)));
    rig.manager.setCategorySyncState(4, LinkState(states.at(1)));
    QCOMPARE(int(rig.manager.combinedSyncState()), combined);
}

void TestSyncManagerBase::demandResynchronisesOnlyWhatIsOutOfStep()
{
    Rig rig;
    rig.manager.setCategorySyncState(AbstractSyncManager::Preset, AbstractSyncManager::InSync);
    // Drops the signal of the write above. The demand then gives one signal of its own, although
    // no step starts.
    rig.changes.clear();
    rig.manager.addCategoryDemand({AbstractSyncManager::Preset});
    QVERIFY(rig.manager.steps.isEmpty());
    QCOMPARE(rig.changes.count(), 1);

    // A step that changes states while the demand is added still gives one signal.
    rig.changes.clear();
    // This action completes PresetList within the call, while DeviceData has no action and stays
    // Syncing. The unforced resync further down thus meets both an in-step and a running category.
    rig.manager.actions.insert(AbstractSyncManager::PresetList, finishStep());
    rig.manager.addCategoryDemand({AbstractSyncManager::PresetList, AbstractSyncManager::DeviceData});
    QCOMPARE(rig.manager.steps, (QList<int>{AbstractSyncManager::PresetList, AbstractSyncManager::DeviceData}));
    QCOMPARE(rig.changes.count(), 1);
    QCOMPARE(rig.manager.categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);

    // Syncing and in-step categories are left alone unless forced.
    rig.manager.steps.clear();
    rig.manager.resyncDemandedCategories(false);
    QVERIFY(rig.manager.steps.isEmpty());
    rig.manager.resyncDemandedCategories(true);
    // Forcing repeats the running DeviceData as well as the two in-step categories. Preset comes
    // last though it was demanded first, so steps do not follow the order of demands.
    QCOMPARE(rig.manager.steps, (QList<int>{AbstractSyncManager::PresetList, AbstractSyncManager::DeviceData,
                                            AbstractSyncManager::Preset}));
}

void TestSyncManagerBase::demandCountsMayGoBelowZero()
{
    Rig rig;
    rig.manager.addCategoryDemand({AbstractSyncManager::PresetList});
    rig.manager.removeCategoryDemand({AbstractSyncManager::PresetList});
    // One removal more than additions: the count goes 1, 0, -1 and is not clamped. The next
    // addition brings it only to 0, which still does not count as demanded.
    rig.manager.removeCategoryDemand({AbstractSyncManager::PresetList});
    QCOMPARE(rig.manager.demandCount(AbstractSyncManager::PresetList), -1);
    // Removes the step of the first demand, so that the empty list below speaks of the last demand
    // alone.
    rig.manager.steps.clear();
    rig.manager.addCategoryDemand({AbstractSyncManager::PresetList});
    QVERIFY(!rig.manager.isCategoryDemanded(AbstractSyncManager::PresetList));
    QVERIFY(rig.manager.steps.isEmpty());
    QVERIFY(rig.manager.demandedCategories().isEmpty());
}

void TestSyncManagerBase::monitoringFollowsConnectionWhileDemanded()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.manager.addCategoryDemand({AbstractSyncManager::Monitoring});
    QCOMPARE(rig.manager.categorySyncState(AbstractSyncManager::Monitoring), AbstractSyncManager::InSync);
    QCOMPARE(rig.manager.monitoringPeriod(), 10);
    QCOMPARE(rig.manager.monitoringDemandChanges, 2);

    // The next pulse asks the device for the stream.
    QMetaObject::invokeMethod(rig.manager.pulser(), "pulse");
    // The pulse answered in connect() is still in the list, so the new one is at index 1.
    QTRY_COMPARE(rig.comm.queued.size(), 2);
    QCOMPARE(monitoringOfPulse(rig.comm.queued.at(1)), 10);

    rig.manager.removeCategoryDemand({AbstractSyncManager::Monitoring});
    // Dropping the demand resets state and period directly; no further pulse has to go out first.
    QCOMPARE(rig.manager.categorySyncState(AbstractSyncManager::Monitoring), AbstractSyncManager::OutOfSync);
    QCOMPARE(rig.manager.monitoringPeriod(), 0);
}

void TestSyncManagerBase::stoppedKeepAliveDrivesEveryCategoryOutOfStep()
{
    Rig rig;
    QVERIFY(rig.connect());
    // Connection is already in step from connect(). With these added, the stop has several states
    // to change, and they must still share one signal.
    for (int c : {1, 2, 4})
        rig.manager.setCategorySyncState(c, AbstractSyncManager::InSync);
    rig.changes.clear();
    rig.manager.stopPulsing();
    QCOMPARE(rig.changes.count(), 1);
    for (int c : rig.manager.categories)
        QCOMPARE(rig.manager.categorySyncState(c), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerBase::firstStoredStateIsReported()
{
    Rig rig;
    rig.manager.setCategorySyncState(AbstractSyncManager::DeviceData, AbstractSyncManager::InSync);
    // The first value stored counts as a change because a category never written reads as
    // OutOfSync.
    QCOMPARE(rig.changes.count(), 1);
    QCOMPARE(rig.manager.categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
    // Writing what is already reported, including the implicit OutOfSync, is silent.
    rig.manager.setCategorySyncState(AbstractSyncManager::DeviceData, AbstractSyncManager::InSync);
    rig.manager.setCategorySyncState(AbstractSyncManager::PresetList, AbstractSyncManager::OutOfSync);
    QCOMPARE(rig.changes.count(), 1);
}

void TestSyncManagerBase::progressIsTheWeightedSumOfSteps()
{
    Rig rig;
    QSignalSpy progress(&rig.manager, &AbstractSyncManager::syncProgressed);
    // Both entries weigh 1.0, so each makes up half of the total. With the request at 0.5 the sum
    // is (0 + 0.5) / 2 = 0.25; completing the placeholder gives (1 + 0.5) / 2 = 0.75.
    const int id = rig.manager.addProgressPlaceholder(1.0);
    auto *request = new StepRequest;
    rig.manager.trackRequestProgress(request, 1.0);
    request->advance(0.5);
    QCOMPARE(progress.last().at(0).toDouble(), 0.25);
    QVERIFY(rig.manager.completeProgressPlaceholder(id));
    QCOMPARE(progress.last().at(0).toDouble(), 0.75);
    // The completed placeholder stays in the list, otherwise the total would fall back to 0.5. The
    // entries go together once the request has finished too.
    QCOMPARE(rig.manager.progressEntryCount(), 2);
    request->finish();
    QCOMPARE(rig.manager.progressEntryCount(), 0);

    progress.clear();
    // The id went with its entry, so completing it again is refused and emits nothing.
    QVERIFY(!rig.manager.completeProgressPlaceholder(id));
    QCOMPARE(progress.count(), 0);
}

void TestSyncManagerBase::failingStepLeavesItsCategoryOutOfStepUntilResync()
{
    Rig rig;
    rig.manager.actions.insert(AbstractSyncManager::PresetList, raiseInStep(QStringLiteral("no free preset slot")));
    // Registered before the demand because the step runs, and fails, inside addCategoryDemand().
    QTest::ignoreMessage(QtWarningMsg, "Synchronising category 1 failed: no free preset slot");
    rig.manager.addCategoryDemand({AbstractSyncManager::PresetList});
    QCOMPARE(rig.manager.categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::OutOfSync);
    QCOMPARE(rig.manager.combinedSyncState(), AbstractSyncManager::OutOfSync);

    rig.manager.actions.insert(AbstractSyncManager::PresetList, finishStep());
    // OutOfSync is enough for an unforced resync to pick the category up. The count of two steps,
    // the failed one and this one, shows that nothing retried in between.
    rig.manager.resyncDemandedCategories(false);
    QCOMPARE(rig.manager.categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
    QCOMPARE(rig.manager.steps.size(), 2);
}

void TestSyncManagerBase::takeOverResynchronisesEverythingDemanded()
{
    Rig rig;
    rig.manager.actions.insert(AbstractSyncManager::DeviceData, finishStep());
    rig.manager.addCategoryDemand({AbstractSyncManager::DeviceData});
    QCOMPARE(rig.manager.steps.size(), 1);

    rig.manager.takeOverAndResync();
    QTRY_COMPARE(rig.comm.queued.size(), 1);
    const auto *h = dynamic_cast<const Pxa::BasicHeader *>(rig.comm.queued.at(0).header.data());
    QVERIFY(h && h->payload().at(1) == 1); // take-over asked for
    rig.comm.answer(rig.comm.queued.at(0));
    // DeviceData was already in step, so a second step shows that the answered take-over forces
    // the resync.
    QTRY_COMPARE(rig.manager.steps.size(), 2);
    QCOMPARE(rig.manager.steps.last(), int(AbstractSyncManager::DeviceData));
}

void TestSyncManagerBase::deviceGoneMidSyncEndsEverything()
{
    // Built by hand instead of with Rig, whose destructor would delete the device a second time.
    FakeCommunicator comm;
    auto *device = new FakeDevice(&comm, info);
    RecordingSyncManager manager(device);
    manager.actions.insert(AbstractSyncManager::DeviceData, finishStep());
    manager.addCategoryDemand({AbstractSyncManager::Connection, AbstractSyncManager::DeviceData,
                               AbstractSyncManager::PresetList});
    QTRY_COMPARE(comm.queued.size(), 1);
    // A QPointer turns null when its object is destroyed, so it can be tested after the delete,
    // where a plain pointer would dangle.
    QPointer<Pxa::ConnectionPulser> pulser(manager.pulser());
    QVERIFY(pulser);

    delete device;
    QVERIFY(pulser.isNull());
    QVERIFY(!manager.device());
    for (int c : manager.categories)
        QCOMPARE(manager.categorySyncState(c), AbstractSyncManager::OutOfSync);
    // The unanswered pulse is cancelled, and nothing is sent any more.
    QTRY_COMPARE(comm.cancelled.size(), 1);
    // Without a device, even a forced resync and a take-over must send nothing. Events are
    // processed before the count so that a delayed command would show.
    manager.resyncDemandedCategories(true);
    manager.takeOverAndResync();
    QCoreApplication::processEvents();
    QCOMPARE(comm.queued.size(), 1);
    QCOMPARE(manager.mayTakeOver(), false);
}

HALCYRA_TEST_MAIN(TestSyncManagerBase)
#include "tst_syncmanagerbase.moc"
