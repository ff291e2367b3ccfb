/*
 * Drives SyncManagerAmp through resyncs, recalls, uploads and device-setting writes, and checks
 * the category states, the signals and the queued commands. Each test builds its own Amp1Rig,
 * calls the manager or emits a device signal, reads the newly queued commands with rig.fresh(),
 * and then answers or rejects them by hand. Because nothing is answered by itself, a test can look
 * at the state between two steps of one exchange. Order matters: fresh() moves the mark of what
 * has been seen, so it is called once before the action under test to drop the setup traffic. Only
 * the preset factory is shared between the tests.
 */
#include <QtTest>
#include <memory>
#include <optional>

#include "pxa/link/linktiming.h"
#include "pxa/request/requesterrors.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/metatypes.h"
#include "pxl/sync/submituserpresetrequest.h"

#include "amp1rig.h"
#include "support/linktimingguard.h"
#include "support/logcapture.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;
using State = AbstractSyncManager::LinkState;

namespace {

// These three addresses read the live model after a resync: the running preset's own name, and the
// name and index of the base preset it was built on.
const TIAddr nameAddr{"device", "name"};
const TIAddr baseNameAddr{"device", "base", "name"};
const TIAddr baseIdxAddr{"device", "base", "preset-idx"};

// The data elements of a device with user input 2 and a master gain record.
QVector<QByteArray> settingsElements()
{
    // Two records, one after the other. In 01 04 02 00 the third byte is the user input, 2. In 03
    // 06 20 03 01 00 the gain is stored low byte first, so 20 03 is raw 0x0320, and the 01 behind
    // it is the flag that masterGainChanged carries as its second argument.
    return {QByteArray::fromHex("01040200") + QByteArray::fromHex("030620030100")};
}

// How a resync ended: 1 success, 0 failure, -1 not yet.
struct ResyncOutcome
{
    // Counters instead of a single flag, so that a callback that runs twice, or a success followed
    // by a failure, shows up in the checks. Both stay 0 until the resync has ended.
    int successes = 0;
    int failures = 0;
    // The returned callbacks capture this, so the ResyncOutcome must stay in place and alive until
    // the resync has called one of them.
    std::function<void()> success() { return [this]() { ++successes; }; }
    std::function<void()> failure() { return [this]() { ++failures; }; }
};

// The device-data writes (type 2 without REQ) queued so far.
QList<Pxa::DeviceCommand> deviceDataWrites(const Amp1Rig &rig)
{
    QList<Pxa::DeviceCommand> writes;
    // Looks through the whole queue and leaves the mark of rig.fresh() alone, so it can be mixed
    // freely with fresh(). The REQ check is needed because a read of the device data is also a
    // type 2 command and would otherwise be counted as a write.
    for (const Pxa::DeviceCommand &c : rig.comm.queued) {
        if (c.header->type() == 2 && !c.header->flag(Pxa::BasicHeader::REQ))
            writes.append(c);
    }
    return writes;
}

// A user preset whose structure does not fit the base preset it names.
std::unique_ptr<Pxa::DPreset> misfit(const Amp1Presets &presets, const Pxa::DPreset &base)
{
    std::unique_ptr<Pxa::DPreset> other = presets.base(QStringLiteral("Other"));
    // One output more than the given base is enough for the misfit: the user preset is built over
    // this altered preset, while the test answers the base read with the unaltered one.
    other->deviceItem()->setChildCount(QStringLiteral("output"), base.childCount(TIAddr{"device"}, "output") + 1);
    return presets.user(*other, 0, QStringLiteral("Misfit"));
}

} // namespace

// The first-generation amplifier's sync manager over a device whose answers
// the test gives by hand.
class TestSyncManagerAmp : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once before the other slots, and calls a slot ending in _data
    // first to get the rows for the test of the same name.
    void initTestCase();
    void resyncRebuildsTheLiveModel_data();
    void resyncRebuildsTheLiveModel();
    void failedResyncEndsOutOfStepAndRecovers_data();
    void failedResyncEndsOutOfStepAndRecovers();
    void recallWhilePresetNotDemandedLeavesNothingSyncing();
    void deviceRecallResyncsOnceTheQueryAnswers();
    void saveAsUserPresetRecallsTheStoredSlot();
    void recallDuringSaveWithoutPresetDemandEndsTheTransfer();
    void noFreePlaceLeavesNothingSyncing_data();
    void noFreePlaceLeavesNothingSyncing();
    void userPresetSubmissionFailures_data();
    void userPresetSubmissionFailures();
    void masterGainBurstIsOneWrite();
    void newerUserInputWriteCancelsTheOlder();
    void failedWritesReportAndRecover_data();
    void failedWritesReportAndRecover();
    void deviceSettingsFollowTheDeviceData();
    void newUserPresetName();

private:
    // Built once in initTestCase and only used as a source of presets and images; the state that
    // changes during a test lives in that test's Amp1Rig.
    std::unique_ptr<Amp1Presets> presets;
};

void TestSyncManagerAmp::initTestCase()
{
    // The meta types must be registered before the first test runs, since the data tables and
    // signal spies carry library types such as SyncFail inside QVariant.
    registerMetaTypes();
    presets = std::make_unique<Amp1Presets>();
}

void TestSyncManagerAmp::resyncRebuildsTheLiveModel_data()
{
    QTest::addColumn<bool>("runsUserPreset");
    QTest::addColumn<Index>("baseIdx");
    QTest::addColumn<int>("expectedBaseIdx");
    // In the first row the running preset is user preset 0 and the base it names is 3, so the two
    // reads go to different places. In the second row stored preset 2 runs unchanged and is its
    // own base.
    QTest::newRow("user preset over base 3") << true << Index(3, false, 0) << 3;
    QTest::newRow("stored preset 2 unchanged") << false << Index(2, false, 0) << 2;
}

void TestSyncManagerAmp::resyncRebuildsTheLiveModel()
{
    QFETCH(bool, runsUserPreset);
    QFETCH(Index, baseIdx);
    QFETCH(int, expectedBaseIdx);

    Amp1Rig rig(*presets);
    const std::unique_ptr<Pxa::DPreset> base = presets->base(QStringLiteral("Stage"));
    const std::unique_ptr<Pxa::DPreset> running =
        runsUserPreset ? presets->user(*base, baseIdx.index, QStringLiteral("Evening")) : presets->base(QStringLiteral("Stage"));
    // The manager takes both indices from the device's active state, so they have to be set before
    // the demand below starts the resync.
    rig.setActive(runsUserPreset ? Index(0, true, 0) : baseIdx, baseIdx);
    QSignalSpy started(rig.manager.get(), &AbstractSyncManager::presetSyncStarted);

    // Demanding a category that is not in step starts its resync within the call, which is why the
    // state and the signal count can be checked straight away without an event loop.
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QCOMPARE(started.count(), 1);
    // The running preset first, then the base preset it names.
    QCOMPARE(rig.fresh(), QStringList{"read"});
    rig.answer(QStringLiteral("read"), QByteArray(), presets->image(*running));
    QCOMPARE(rig.fresh(), QStringList{"read"});
    // The third payload byte of a read holds the preset index. It proves that the second read goes
    // to the base preset, 3 in the first row, and not to the running preset again.
    QCOMPARE(int(quint8(rig.last(QStringLiteral("read")).header->payload().at(2))), int(baseIdx.index));
    rig.answer(QStringLiteral("read"), QByteArray(), presets->image(*base));

    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.manager->liveSyncer()->state(), LiveSyncer::Synced);
    QCOMPARE(rig.live->value(baseNameAddr).toString(), QStringLiteral("Stage"));
    // The base index is not part of what the Stage image alone can tell: the manager has to fill
    // it in from the active state, here 3 or 2 depending on the row.
    QCOMPARE(rig.live->value(baseIdxAddr).toInt(), expectedBaseIdx);
    QCOMPARE(rig.live->value(nameAddr).toString(), runsUserPreset ? QStringLiteral("Evening") : QStringLiteral("Stage"));
    // The context holds the base preset, and the model is still a user preset.
    Pxa::DPreset *held = rig.manager->userPresetContext()->basePreset();
    QVERIFY(held);
    QCOMPARE(held->presetTypeId(), 6500);
    // The base preset has no QObject parent, so no parent object will delete it; the context is
    // what holds it. The next check makes sure that the live model points to this same context
    // object and not to a second one.
    QCOMPARE(held->parent(), nullptr);
    QCOMPARE(rig.live->context().data(), static_cast<Pxa::PresetContext *>(rig.manager->userPresetContext().data()));
    // A finished resync must also take back its progress entry, otherwise the progress would go on
    // showing a transfer that is over.
    QCOMPARE(rig.manager->progressEntryCount(), 0);
}

void TestSyncManagerAmp::failedResyncEndsOutOfStepAndRecovers_data()
{
    // fault: 0 no base reference, 1 base is a user preset, 2 recall between the
    // reads, 3 base of a foreign type, 4 running preset of a foreign type,
    // 5 running user preset that does not fit its base, 6 base read refused,
    // 7 running preset read refused.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("readsBeforeFailure");
    // The last column counts the reads queued up to the failure. A missing or unusable base
    // reference is noticed only after the running preset has arrived, so it costs one read. A
    // wrong type or structure of the running preset is noticed only when the user preset is
    // prepared, which needs the base as well, so faults 4 and 5 cost two.
    QTest::newRow("no base") << 0 << "critical: Broken state: No active base preset set" << 1;
    QTest::newRow("base is a user preset") << 1 << "warning: Broken state: active base preset points to a user preset"
                                           << 1;
    QTest::newRow("recall between the reads")
        << 2
        << "warning: Active preset state has changed during synchronisation process: (0, 0, 0) false -> (4, 0, 0) "
           "false . Considering synchronization failed!"
        << 1;
    QTest::newRow("base of another type") << 3 << "warning: Base Preset has unrecognised PTI 6501" << 2;
    QTest::newRow("running preset of another type")
        << 4 << "warning: Preparing user preset failed: Unsupported PTI for live preset" << 2;
    QTest::newRow("user preset misfits its base") << 5 << "warning: Preparing user preset failed:" << 2;
    // An empty log text means that no message is looked for: a refused read is judged by the
    // callbacks and states alone.
    QTest::newRow("base read refused") << 6 << QString() << 2;
    QTest::newRow("running read refused") << 7 << QString() << 1;
}

void TestSyncManagerAmp::failedResyncEndsOutOfStepAndRecovers()
{
    QFETCH(int, fault);
    QFETCH(QString, log);
    QFETCH(int, readsBeforeFailure);

    Amp1Rig rig(*presets);
    const std::unique_ptr<Pxa::DPreset> base = presets->base(QStringLiteral("Stage"));
    const std::unique_ptr<Pxa::DPreset> user = presets->user(*base, 0, QStringLiteral("Evening"));
    // Fault 0 leaves the active state unset, and the resync still sends its first read. Fault 1
    // names user preset 2 as the base, which the manager must turn down.
    if (fault != 0)
        rig.setActive(Index(0, true, 0), fault == 1 ? Index(2, true, 0) : Index(0, false, 0));
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    // Drops the commands that the demand itself has queued, so that the count of reads further
    // down covers only the explicit resync.
    rig.fresh();

    ResyncOutcome outcome;
    // The capture has to exist before the resync starts, because the messages are logged while the
    // answers are being handled.
    LogCapture logs;
    rig.manager->resync(outcome.success(), outcome.failure());
    // The active state changes after the first read was sent but before it is answered. The
    // manager has to compare the state it started with against the current one, or it would
    // combine the old running preset with base 4.
    if (fault == 2)
        rig.setActive(Index(4, false, 0), Index(4, false, 0));
    QByteArray running = presets->image(*user);
    if (fault == 4)
        running = presets->image(*presets->make(6401));
    if (fault == 5)
        running = presets->image(*misfit(*presets, *base));
    if (fault == 7)
        rig.reject(QStringLiteral("read"));
    else
        rig.answer(QStringLiteral("read"), QByteArray(), running);
    // The second read is answered only in the rows that get that far; in the others the resync has
    // already ended and there is no further read to answer.
    if (readsBeforeFailure == 2) {
        if (fault == 6)
            rig.reject(QStringLiteral("read"));
        else
            rig.answer(QStringLiteral("read"), QByteArray(),
                       fault == 3 ? presets->image(*presets->make(6501)) : presets->image(*base));
    }
    // The base preset is read only after a consistent first read.
    QCOMPARE(rig.fresh().filter(QStringLiteral("read")).size(), readsBeforeFailure);

    // Exactly one failure and no success: the caller's callback must run once, whichever step went
    // wrong.
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.successes, 0);
    QVERIFY(!rig.manager->isPresetSyncActive());
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    QCOMPARE(rig.manager->liveSyncer()->state(), LiveSyncer::Off);
    if (!log.isEmpty()) {
        bool found = false;
        // Compares only the start of a line, because the table leaves out the details that follow,
        // as in "Preparing user preset failed:". If nothing matches, the failure text shows all
        // the captured lines.
        for (const QString &line : logs.lines())
            found = found || line.startsWith(log);
        QVERIFY2(found, qPrintable(logs.lines().join(QLatin1Char('\n'))));
    }

    // A later resynchronisation of the demanded categories recovers.
    rig.setActive(Index(0, true, 0), Index(0, false, 0));
    // The preset category is still demanded after the failure, so this call alone starts a new
    // resync. The active state had to be put right first, since faults 0, 1 and 2 leave it
    // unusable or changed.
    rig.manager->resyncDemandedCategories(false);
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    rig.answerReads(presets->image(*user), presets->image(*base));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.live->value(nameAddr).toString(), QStringLiteral("Evening"));
}

void TestSyncManagerAmp::recallWhilePresetNotDemandedLeavesNothingSyncing()
{
    Amp1Rig rig(*presets);
    rig.setActive(Index(0, false, 0), Index(0, false, 0));
    rig.fresh();
    QSignalSpy failed(rig.manager.get(), &SyncManagerAmp::syncFailed);

    // The recall and the query for the active preset are queued together, without waiting for the
    // answer to the recall.
    QVERIFY(rig.manager->recallPreset(Index(1, false, 0)));
    QCOMPARE(rig.fresh(), (QStringList{"recall", "active"}));
    rig.answer(QStringLiteral("recall"));
    // Nobody needs the running preset: it is out of step, not being synchronised.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    QCOMPARE(failed.count(), 0);

    // So the first demand reads it.
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    // Exactly one read shows that the undemanded recall has left no resync half open that would
    // hold back or double the new one.
    QCOMPARE(rig.fresh().filter(QStringLiteral("read")).size(), 1);
}

void TestSyncManagerAmp::deviceRecallResyncsOnceTheQueryAnswers()
{
    Amp1Rig rig(*presets);
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    const std::unique_ptr<Pxa::DPreset> hall = presets->base(QStringLiteral("Hall"));
    // Gets the model in step on Stage first. Preset 0 is both running and base here, so both reads
    // are answered with the same image.
    rig.setActive(Index(0, false, 0), Index(0, false, 0));
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    rig.answerReads(presets->image(*stage), presets->image(*stage));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    rig.fresh();

    rig.manager->recallPreset(Index(1, false, 0));
    QCOMPARE(rig.fresh(), (QStringList{"recall", "active"}));
    QCOMPARE(int(quint8(rig.last(QStringLiteral("recall")).header->payload().at(2))), 1);
    // Nothing is read before the device has told which preset runs now.
    rig.answer(QStringLiteral("recall"));
    // The accepted recall makes the loaded model outdated: it still holds Stage while the device
    // has moved on. The category therefore goes to Syncing and the live syncer is switched off
    // until Hall has been read.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QCOMPARE(rig.manager->liveSyncer()->state(), LiveSyncer::Off);
    QCOMPARE(rig.fresh(), QStringList());
    // The answer names preset 1 as running and as its own base. Only now does the manager know
    // what to read, so the read follows this answer and not the one to the recall.
    rig.answer(QStringLiteral("active"), SyncerRig::activeRecord(Index(1, false, 0), Index(1, false, 0), false));
    QCOMPARE(rig.fresh(), QStringList{"read"});
    rig.answerReads(presets->image(*hall), presets->image(*hall));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.live->value(baseNameAddr).toString(), QStringLiteral("Hall"));
    QCOMPARE(rig.live->value(baseIdxAddr).toInt(), 1);

    // A recall the device reports on its own leads to a resync at once.
    rig.fresh();
    emit rig.device.recallNotificationReceived(Index(0, false, 0), Index(0, false, 0), false);
    // The notification already carries both indices, so no "active" query is queued in front of
    // the read.
    QCOMPARE(rig.fresh(), QStringList{"read"});
    rig.answerReads(presets->image(*stage), presets->image(*stage));
    QCOMPARE(rig.live->value(baseNameAddr).toString(), QStringLiteral("Stage"));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp::saveAsUserPresetRecallsTheStoredSlot()
{
    Amp1Rig rig(*presets);
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    rig.setActive(Index(0, false, 0), Index(0, false, 0));
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    rig.answerReads(presets->image(*stage), presets->image(*stage));
    // Base place 0 and user place 0 are taken. The two kinds are counted apart, so the first free
    // user place is 1, which is the index expected in the upload and in the recall.
    rig.loadPresetList({{Index(0, false, 0), QStringLiteral("Stage")}, {Index(0, true, 0), QStringLiteral("Old")}});
    rig.fresh();

    Pxa::AbstractRequest *save = rig.manager->saveAsUserPreset(QStringLiteral("Mine"));
    QVERIFY(save);
    // Both categories go to Syncing at once: the upload changes the stored list, and the running
    // preset will become the stored copy.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::Syncing);
    QCOMPARE(rig.fresh(), QStringList{"submit"});
    // The first free place among the user presets.
    // Behind the image size: up, 0, preset, bank.
    QCOMPARE(rig.last(QStringLiteral("submit")).header->payload().mid(4, 4), QByteArray::fromHex("01000100"));
    rig.answer(QStringLiteral("submit"));
    // The stored slot is recalled without a new resync; the list is read again.
    QCOMPARE(rig.fresh(), (QStringList{"list", "recall", "active"}));
    const QByteArray recall = rig.last(QStringLiteral("recall")).header->payload();
    // The first byte marks a user preset and the third is the index, so this recalls the place the
    // upload has just filled.
    QCOMPARE(int(quint8(recall.at(0))), 1);
    QCOMPARE(int(quint8(recall.at(1))), 10);
    QCOMPARE(int(quint8(recall.at(2))), 1);
    rig.answer(QStringLiteral("recall"));
    // The model already holds what was stored, so the answer to the recall is enough to end the
    // transfer. It takes over the new name "Mine" without any read, as the last check of the test
    // confirms.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.live->value(nameAddr).toString(), QStringLiteral("Mine"));
    rig.answer(QStringLiteral("list"), QByteArray(),
               PresetListRig::namedListBlock({{Index(0, false, 0), QStringLiteral("Stage")},
                                              {Index(0, true, 0), QStringLiteral("Old")},
                                              {Index(1, true, 0), QStringLiteral("Mine")}},
                                             std::nullopt));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
    // fresh() has not been called since the recall was checked, so this covers all that was queued
    // after it: not one preset was read.
    QCOMPARE(rig.fresh().filter(QStringLiteral("read")).size(), 0);
}

void TestSyncManagerAmp::recallDuringSaveWithoutPresetDemandEndsTheTransfer()
{
    Amp1Rig rig(*presets);
    rig.setActive(Index(0, false, 0), Index(0, false, 0));
    rig.fresh();
    rig.manager->saveAsUserPreset(QStringLiteral("Mine"));
    // Saving puts the category into Syncing even though nobody has demanded it. That is why the
    // end of the transfer must bring it out of that state explicitly.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    // Somebody recalls another preset at the device while the upload runs.
    emit rig.device.recallNotificationReceived(Index(1, false, 0), Index(1, false, 0), false);
    rig.answer(QStringLiteral("submit"));
    // The stored preset is not recalled over the other one, and with nobody
    // needing the running preset the transfer ends out of step.
    QCOMPARE(rig.fresh().filter(QStringLiteral("recall")).size(), 0);
    // Leaving the Syncing state is not enough: the transfer itself must be closed too, or the
    // manager would go on reporting an active preset sync.
    QVERIFY(!rig.manager->isPresetSyncActive());
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerAmp::noFreePlaceLeavesNothingSyncing_data()
{
    QTest::addColumn<int>("operation"); // 0 save as user preset, 1 submit a user preset, 2 submit images
    QTest::newRow("save as user preset") << 0;
    QTest::newRow("submit user preset") << 1;
    QTest::newRow("submit preset images") << 2;
}

void TestSyncManagerAmp::noFreePlaceLeavesNothingSyncing()
{
    QFETCH(int, operation);
    Amp1Rig rig(*presets);
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    rig.setActive(Index(0, false, 0), Index(0, false, 0));
    rig.manager->addCategoryDemand({AbstractSyncManager::PresetList, AbstractSyncManager::Preset});
    rig.answerReads(presets->image(*stage), presets->image(*stage));
    QVector<PresetListRig::NamedPreset> full;
    // Fills user places 0 to 254, which is 255 entries, so the search for a free index finds none.
    // The index fits in a quint8 over the whole range.
    for (int i = 0; i <= 254; ++i)
        full.append({Index(quint8(i), true, 0), QStringLiteral("U%1").arg(i)});
    rig.loadPresetList(full);
    QCOMPARE(rig.manager->combinedSyncState(), AbstractSyncManager::InSync);
    rig.fresh();

    switch (operation) {
    case 0:
        QVERIFY_EXCEPTION_THROWN(rig.manager->saveAsUserPreset(QStringLiteral("Mine")), Pxa::SchedulePresetIdxFailed);
        break;
    case 1: {
        std::unique_ptr<Pxa::DPreset> user = presets->user(*stage, 0, QStringLiteral("Mine"));
        // With the base preset already in its context, the user preset can be submitted without
        // reading the base first. The search for a place then runs inside the call, and the
        // exception reaches the caller directly.
        QSharedPointer<UserPresetContext> context(new UserPresetContext);
        context->setBasePreset(stage->clone());
        user->setContext(context);
        QVERIFY_EXCEPTION_THROWN(rig.manager->submitUserPreset(user.release(), true), Pxa::SchedulePresetIdxFailed);
        break;
    }
    default:
        QVERIFY_EXCEPTION_THROWN(rig.manager->submitPreset({presets->image(*stage)}, Index(1, false, 0)),
                                 Pxa::SchedulePresetIdxFailed);
        break;
    }
    // The exception comes before anything is sent, so the device has seen no part of the upload.
    QCOMPARE(rig.fresh(), QStringList());
    // The list was in step before the call and is now out of step, so that the next resync reads
    // it again instead of relying on it.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::OutOfSync);
    // Only Syncing is ruled out, because the three operations need not leave this category in the
    // same state. What counts is that it does not wait for a transfer that never started.
    QVERIFY(rig.manager->categorySyncState(AbstractSyncManager::Preset) != AbstractSyncManager::Syncing);
    QVERIFY(!rig.manager->isPresetSyncActive());

    // A resynchronisation reads the list again.
    rig.manager->resyncDemandedCategories(false);
    // Uses contains and not an exact comparison, as the resync covers the demanded preset category
    // too and may queue a read for it.
    QVERIFY(rig.fresh().contains(QStringLiteral("list")));
    rig.answer(QStringLiteral("list"), QByteArray(), PresetListRig::namedListBlock(full, std::nullopt));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp::userPresetSubmissionFailures_data()
{
    QTest::addColumn<int>("fault"); // 0 base read refused, 1 upload refused, 2 no free place after the read
    QTest::addColumn<SyncFail>("expected");
    QTest::addColumn<Pxa::AbstractRequest::FailureReason>("reason");
    QTest::newRow("base preset read refused") << 0 << SyncFail::ObtainBasePreset << Pxa::AbstractRequest::Rejected;
    QTest::newRow("upload refused") << 1 << SyncFail::UploadUserPreset << Pxa::AbstractRequest::Rejected;
    QTest::newRow("no free place after the read")
        << 2 << SyncFail::UploadUserPreset << Pxa::AbstractRequest::ApplicationError;
}

void TestSyncManagerAmp::userPresetSubmissionFailures()
{
    QFETCH(int, fault);
    QFETCH(SyncFail, expected);
    QFETCH(Pxa::AbstractRequest::FailureReason, reason);
    Amp1Rig rig(*presets);
    rig.manager->addCategoryDemand({AbstractSyncManager::PresetList});
    QVector<PresetListRig::NamedPreset> list{{Index(0, false, 0), QStringLiteral("Stage")}};
    // Only fault 2 needs a full list. The other two rows keep the user places empty, so that the
    // upload gets as far as the step that is to fail.
    if (fault == 2) {
        list.clear();
        for (int i = 0; i <= 254; ++i)
            list.append({Index(quint8(i), true, 0), QStringLiteral("U%1").arg(i)});
    }
    rig.loadPresetList(list);
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    rig.fresh();
    QSignalSpy failed(rig.manager.get(), &SyncManagerAmp::syncFailed);

    // The user preset has no context with a base preset, so the manager has to read the base
    // first. The upload becomes a sequence of requests, and errors arrive later through syncFailed
    // instead of as an exception from this call.
    rig.manager->submitUserPreset(presets->user(*stage, 0, QStringLiteral("Mine")).release(), true);
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::Syncing);
    QCOMPARE(rig.fresh(), QStringList{"read"});
    if (fault == 0) {
        rig.reject(QStringLiteral("read"));
    } else if (fault == 1) {
        rig.answer(QStringLiteral("read"), QByteArray(), presets->image(*stage));
        QCOMPARE(rig.fresh(), QStringList{"submit"});
        rig.reject(QStringLiteral("submit"));
    } else {
        // Must be set before the answer that triggers the warning. Qt Test also fails the test if
        // the announced message does not appear, so this checks the text as well.
        QTest::ignoreMessage(QtWarningMsg, "Error in a step of a sequential request: "
                                           "PresetUploadSchedulerBank0 failed to find free PresetIndex");
        rig.answer(QStringLiteral("read"), QByteArray(), presets->image(*stage));
    }
    QCOMPARE(failed.count(), 1);
    // syncFailed gives the failed step first and the reason second. With fault 2 the exception
    // from the search for a place is caught inside the sequence and reported as ApplicationError,
    // while a refusal by the device is reported as Rejected.
    QCOMPARE(failed.at(0).at(0).value<SyncFail>(), expected);
    QCOMPARE(failed.at(0).at(1).value<Pxa::AbstractRequest::FailureReason>(), reason);
    // The list never stays syncing: it is read again, at once or by the next
    // resynchronisation, and comes back in step.
    QStringList reads = rig.fresh();
    // After a refused read or upload the manager reads the list again by itself. Without a free
    // place it only marks the list as out of step, so the test has to start the resync.
    if (fault == 2) {
        QCOMPARE(reads, QStringList());
        QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::OutOfSync);
        rig.manager->resyncDemandedCategories(false);
        reads = rig.fresh();
    }
    QCOMPARE(reads.filter(QStringLiteral("list")).size(), 1);
    rig.answer(QStringLiteral("list"), QByteArray(), PresetListRig::namedListBlock(list, std::nullopt));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp::masterGainBurstIsOneWrite()
{
    Pxa::LinkTiming timing;
    // Long enough for the three calls below to fall within one delay. The timing is set up before
    // the rig is built and, being declared first, outlives it.
    timing.masterGainDelayMs = 40;
    const LinkTimingGuard guard(timing);
    Amp1Rig rig(*presets, settingsElements());
    rig.fresh();
    QSignalSpy changed(rig.manager.get(), &SyncManagerAmp::masterGainChanged);

    // Both the gain and the flag change between the calls. The write must carry the last pair,
    // -6.0 and true, and not a mixture of values from different calls.
    rig.manager->setMasterGain(-3.0, true);
    rig.manager->setMasterGain(-4.0, false);
    rig.manager->setMasterGain(-6.0, true);
    // The category is Syncing from the first call on, although nothing is queued until the delay
    // has passed.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);
    QCOMPARE(rig.fresh(), QStringList());
    // Runs the event loop until the delay timer has fired and one command more than already seen
    // is in the queue.
    QTRY_COMPARE(rig.comm.queued.size(), rig.seen + 1);
    QCOMPARE(rig.fresh(), QStringList{"type2"});
    QCOMPARE(deviceDataWrites(rig).size(), 1);
    // Takes the raw value from the model's own description of the gain, so the test does not
    // repeat the scaling. The bytes are then appended low byte first, followed by 01 for the flag
    // and a closing 00.
    const int raw = rig.live->itemDescription(QStringLiteral("gain"))->binaryValueFromVariant(-6.0);
    QByteArray element = QByteArray::fromHex("0306");
    element.append(char(raw & 0xFF)).append(char((raw >> 8) & 0xFF)).append(char(1)).append(char(0));
    // The short form of a device-data write: the two-byte head, then the record.
    QCOMPARE(deviceDataWrites(rig).last().header->payload(), QByteArray::fromHex("0100") + element);
    // The change is announced only once the device has accepted the write, not when it is sent.
    QCOMPARE(changed.count(), 0);
    rig.answer(QStringLiteral("type2"));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toDouble(), -6.0);
    QCOMPARE(changed.at(0).at(1).toBool(), true);
    // No second write follows.
    QTest::qWait(3 * timing.masterGainDelayMs);
    QCOMPARE(deviceDataWrites(rig).size(), 1);
}

void TestSyncManagerAmp::newerUserInputWriteCancelsTheOlder()
{
    Amp1Rig rig(*presets, settingsElements());
    QCOMPARE(int(rig.manager->userInput()), 2);
    rig.fresh();
    QSignalSpy failed(rig.manager.get(), &SyncManagerAmp::syncFailed);
    QSignalSpy changed(rig.manager.get(), &SyncManagerAmp::userInputChanged);

    rig.manager->setUserInput(1);
    // Called while the write for input 1 is still unanswered. User input has no delay like the
    // master gain: both writes are queued, and the older one has to be cancelled.
    rig.manager->setUserInput(3);
    rig.settle();
    const QList<Pxa::DeviceCommand> writes = deviceDataWrites(rig);
    QCOMPARE(writes.size(), 2);
    QCOMPARE(rig.comm.cancelled.size(), 1);
    QCOMPARE(rig.comm.cancelled.at(0), writes.at(0));
    // The head 01 00 comes first, then the record 01 04 03 00 with input 3 in its third byte.
    QCOMPARE(writes.at(1).header->payload(), QByteArray::fromHex("010001040300"));
    rig.comm.answer(writes.at(1));
    rig.settle();
    // A write that was replaced by a newer one is not a failure, and input 1 is never announced:
    // the only signal carries 3.
    QCOMPARE(failed.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<quint8>(), quint8(3));
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp::failedWritesReportAndRecover_data()
{
    QTest::addColumn<SyncFail>("kind");
    QTest::newRow("device name") << SyncFail::DeviceName;
    QTest::newRow("user input") << SyncFail::UserInput;
    QTest::newRow("master gain") << SyncFail::MasterGain;
}

void TestSyncManagerAmp::failedWritesReportAndRecover()
{
    QFETCH(SyncFail, kind);
    Pxa::LinkTiming timing;
    // Only the master gain write waits for this delay; 1 ms keeps that row short.
    timing.masterGainDelayMs = 1;
    const LinkTimingGuard guard(timing);
    Amp1Rig rig(*presets, settingsElements());
    rig.fresh();
    QSignalSpy failed(rig.manager.get(), &SyncManagerAmp::syncFailed);

    switch (kind) {
    case SyncFail::DeviceName:
        rig.manager->setDeviceName(QStringLiteral("Left stack"));
        break;
    case SyncFail::UserInput:
        rig.manager->setUserInput(1);
        break;
    default:
        rig.manager->setMasterGain(-2.0, true);
        break;
    }
    // Waiting with a timeout suits all three rows, whether the write is queued within the call or
    // after the gain delay.
    QTRY_COMPARE(rig.comm.queued.size(), rig.seen + 1);
    QCOMPARE(deviceDataWrites(rig).size(), 1);
    rig.comm.reject(deviceDataWrites(rig).at(0), 3);
    // Drops what has been queued so far, so that the next check of fresh() sees only the read
    // started by the new demand.
    rig.fresh();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<SyncFail>(), kind);
    QCOMPARE(failed.at(0).at(1).value<Pxa::AbstractRequest::FailureReason>(), Pxa::AbstractRequest::Rejected);
    // After a refusal it is no longer certain that the manager and the device hold the same value,
    // so the category may not stay in step.
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::OutOfSync);

    // Reading the device data again brings the category back.
    rig.manager->addCategoryDemand({AbstractSyncManager::DeviceData});
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);
    // This type 2 command is the read of the device data and not another attempt at the refused
    // write.
    QCOMPARE(rig.fresh(), QStringList{"type2"});
    const Pxa::DeviceData data = ::device(Amp1Presets::DeviceType, "1.0.4.0");
    rig.answerDeviceData(data);
    QCOMPARE(rig.manager->categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp::deviceSettingsFollowTheDeviceData()
{
    Amp1Rig rig(*presets);
    QSignalSpy input(rig.manager.get(), &SyncManagerAmp::userInputChanged);
    QSignalSpy gain(rig.manager.get(), &SyncManagerAmp::masterGainChanged);
    // Without settings records the user input starts at 0, so the 2 reported below is a real
    // change.
    QCOMPARE(int(rig.manager->userInput()), 0);

    // The device reports new data elements, as after a change made at the device.
    rig.device.init(::device(Amp1Presets::DeviceType, "1.0.4.0"), presets->registry.binaryConverter(), nullptr, 1,
                    settingsElements(), rig.syncer);
    emit rig.device.deviceDataChanged(&rig.device);
    QCOMPARE(input.count(), 1);
    // The third byte of the record 01 04 02 00.
    QCOMPARE(input.at(0).at(0).value<quint8>(), quint8(2));
    QCOMPARE(gain.count(), 1);
    const double expected =
        rig.live->itemDescription(QStringLiteral("gain"))->variantFromBinaryValue(0x0320).toDouble();
    QCOMPARE(gain.at(0).at(0).toDouble(), expected);
    QCOMPARE(gain.at(0).at(1).toBool(), true);
    // The same data again changes nothing.
    emit rig.device.deviceDataChanged(&rig.device);
    // The manager compares new data with the values it holds and signals only differences, so
    // repeated reports do not disturb the listeners.
    QCOMPARE(input.count(), 1);
    QCOMPARE(gain.count(), 1);
}

void TestSyncManagerAmp::newUserPresetName()
{
    Amp1Rig rig(*presets);
    // No preset has been read yet, so there is no name to build on and the general one is used.
    // Once Stage is in step, the suggestion is "My " followed by that name.
    QCOMPARE(rig.manager->newUserPresetName(), QStringLiteral("My Preset"));
    const std::unique_ptr<Pxa::DPreset> stage = presets->base(QStringLiteral("Stage"));
    rig.setActive(Index(0, false, 0), Index(0, false, 0));
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    rig.answerReads(presets->image(*stage), presets->image(*stage));
    QCOMPARE(rig.manager->newUserPresetName(), QStringLiteral("My Stage"));
}

HALCYRA_TEST_MAIN(TestSyncManagerAmp)
#include "tst_syncmanageramp.moc"
