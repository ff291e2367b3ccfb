/*
 * Drives the amplifier sync manager and its preset provider through reads, submissions, recalls,
 * erasures, teardown and live edits, and checks the category states, the queued commands and the
 * callbacks that result. Most tests use a rig in which nothing answers by itself: a test calls the
 * manager, looks at the commands that reached the queue, then answers or refuses them by name and
 * looks at the state again. The two demo tests use a mock device that replies on its own, so they
 * poll for the outcome instead. Log messages announced beforehand are part of what is checked. The
 * preset registry is built once and shared by the tests, while rigs, managers and models are local
 * to each.
 */
#include <QtTest>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/identity/identityerrors.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/requesterrors.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/context/globalpresetcontext.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"

#include "support/devicedatafixture.h"
#include "support/linktimingguard.h"
#include "support/logcapture.h"
#include "support/syncerrig.h"
#include "support/testmain.h"

#include "teardownrig.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;
using LinkState = AbstractSyncManager::LinkState;

namespace {

// The value that tells one preset image from another: a read is answered with a chosen gain, and
// the model must show that gain afterwards.
const TIAddr gainOfInput0{"device", "input", 0, "gain"};

// Counts the calls of a pair of callbacks.
struct Calls
{
    // Counters rather than flags, so that a callback running twice is noticed as well as one that
    // never runs.
    int success = 0;
    int failure = 0;
    // The lambdas keep a pointer to this object, so it must neither move nor end while a callback
    // can still run.
    std::function<void()> onSuccess() { return [this] { ++success; }; }
    std::function<void()> onFailure() { return [this] { ++failure; }; }
};

// A runtime entry (type 9, ten bytes): current and total seconds.
QByteArray runtimeEntry(quint32 current, quint32 total, int length = 10)
{
    // Bytes 2 to 5 hold the current seconds and 6 to 9 the total, both little-endian: 3600 is
    // 0x0E10 and is stored as 10 0E 00 00.
    QByteArray e(10, '\0');
    e[0] = 9;
    // Only the length byte follows the argument; the buffer keeps its ten bytes. A test can so
    // declare an entry shorter than its data, or cut the result itself to get data shorter than
    // the declared length.
    e[1] = char(length);
    qToLittleEndian(current, e.data() + 2);
    qToLittleEndian(total, e.data() + 6);
    return e;
}

} // namespace

// A second-generation amplifier over a communicator without wire, whose
// answers the test gives by hand, and its sync manager.
struct Amp2Rig : SyncerRig
{
    // The device comes from the base, which is constructed before this initialiser runs, so its
    // address can be taken here. The pointer is kept so that tests can start list reads on the
    // very syncer given to the device.
    Pxa::PresetListSyncerAmp2 *syncer = new Pxa::PresetListSyncerAmp2(&device);
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<SyncManagerAmp2> manager;

    // The leading :: is needed: inside this struct the plain name finds the inherited device and
    // not the function that makes device data.
    Amp2Rig(DCRUniversal &registry, const Pxa::DeviceData &data = ::device(176, "1.0.0.0"),
            const QVector<QByteArray> &extensions = {})
    {
        // The device is initialised before the manager is built on it, with the extension records
        // already in place, since the runtime test reads the runtimes straight after construction.
        device.init(data, registry.binaryConverter(), registry.presetPreprocessorForDeviceType(176), 1, extensions,
                    syncer);
        live.reset(registry.createPreset(4001));
        manager = std::make_unique<SyncManagerAmp2>(live.get(), &device, registry.modelLimits());
    }
    ~Amp2Rig()
    {
        // The manager was given plain pointers to the model and the device, so it goes first, then
        // the model, and the device last with the base. A test that has moved the manager out
        // leaves null here; reset() then does nothing, and that manager sees both of them go
        // before it.
        manager.reset();
        live.reset();
    }

    LinkState state(int category) const { return manager->categorySyncState(category); }
};

// A slot with a partner ending in _data runs once for each row its partner adds, and each run
// builds a new rig, so no state passes from one row to the next.
class TestSyncManagerAmp2 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void presetReadEndsInTheStateOfItsOutcome_data();
    void presetReadEndsInTheStateOfItsOutcome();
    void resyncWhileOneRunsJoinsIt_data();
    void resyncWhileOneRunsJoinsIt();
    void replacedReadStillAnswersItsCallers();
    void liveEditsKeepThePresetInStepUntilOneCannotBeSent();
    void anotherPresetOnTheDeviceEndsLiveOperation();
    void storingAsUserPresetRecallsTheStoredPreset();
    void stepThatRaisesLeavesNoCategorySyncing();
    void submittedImagesSyncTheCategoryOfTheirHint_data();
    void submittedImagesSyncTheCategoryOfTheirHint();
    void erasingCrossoverPresetsStopsAtTheFirstFailure();
    void erasingCrossoverPresetsReadsTheListOnce();
    void illegalNameThrowsBeforeAnyRequest();
    void nameSubmissionSettlesDeviceData();
    void runtimeRecords_data();
    void runtimeRecords();
    void runtimesRunOnWhileOnline();
    void vanishingDeviceEndsEveryRequestAndTimer();
    void destroyedManagerLeavesNoRequestBehind_data();
    void destroyedManagerLeavesNoRequestBehind();

    void providerAvailabilityFollowsThePreset();
    void providerOutlivingItsManager();
    void providerLimitsInputSources_data();
    void providerLimitsInputSources();

    void demoAmplifierComesInStep();
    void demoAmplifierTakesModelEditsAndRecalls();

private:
    QByteArray imageOf(int presetType, double gain = -3.0) const;
    void answerRead(Amp2Rig &rig, int presetType = 4001, double gain = -3.0) const;

    // Rigs and demo devices take converters, presets and limits from it, so it must outlive them.
    // They are locals of the test functions and therefore end first.
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestSyncManagerAmp2::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Builds a preset of the wanted type in memory and converts it with the registry's own converter,
// so the image has the form the manager will decode. Type 4001 starts from the default amplifier
// preset, other types from a newly created one.
QByteArray TestSyncManagerAmp2::imageOf(int presetType, double gain) const
{
    std::unique_ptr<Pxa::DPreset> preset;
    if (presetType == 4001)
        preset = createDefaultAmp2GlobalPreset(*m_registry);
    else
        preset.reset(m_registry->createPreset(presetType));
    // Another preset type need not have this address, so the gain is set only where it exists.
    if (preset->exists(gainOfInput0))
        preset->setValue(gainOfInput0, gain);
    return m_registry->binaryConverter()->binaryFromPreset(*preset);
}

// Plays the device's reply to a preset read. The manager must have queued the read first, as the
// answer is matched to a command by its name.
void TestSyncManagerAmp2::answerRead(Amp2Rig &rig, int presetType, double gain) const
{
    rig.answer(QStringLiteral("read"), QByteArray(), imageOf(presetType, gain));
}

void TestSyncManagerAmp2::presetReadEndsInTheStateOfItsOutcome_data()
{
    QTest::addColumn<int>("presetType"); // 0: refused with the code
    QTest::addColumn<int>("code");
    QTest::addColumn<LinkState>("state");
    QTest::addColumn<bool>("liveOn");
    QTest::newRow("amplifier preset") << 4001 << 0 << AbstractSyncManager::InSync << true;
    // An answered read can still fail: a preset of type 6500 arrives intact but does not fit the
    // model. Among the refusals only code 2 makes the preset unreadable, while codes 3 and 1 leave
    // it out of step.
    QTest::newRow("preset of another type") << 6500 << 0 << AbstractSyncManager::Unreadable << false;
    QTest::newRow("unknown resource") << 0 << 2 << AbstractSyncManager::Unreadable << false;
    QTest::newRow("busy") << 0 << 3 << AbstractSyncManager::OutOfSync << false;
    QTest::newRow("bad request") << 0 << 1 << AbstractSyncManager::OutOfSync << false;
}

void TestSyncManagerAmp2::presetReadEndsInTheStateOfItsOutcome()
{
    QFETCH(int, presetType);
    QFETCH(int, code);
    QFETCH(LinkState, state);
    QFETCH(bool, liveOn);

    Amp2Rig rig(*m_registry);
    // The spy has to exist before resync(), because the signal is already expected to have been
    // counted when that call returns.
    QSignalSpy started(rig.manager.get(), &AbstractSyncManager::presetSyncStarted);
    Calls calls;
    rig.manager->resync(calls.onSuccess(), calls.onFailure());
    // fresh() gives the commands queued since it was last called, so each check covers one step
    // and later checks do not see this read again.
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("read")});
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QCOMPARE(started.size(), 1);

    if (presetType)
        answerRead(rig, presetType, -7.5);
    else
        rig.reject(QStringLiteral("read"), quint16(code));

    QCOMPARE(rig.state(AbstractSyncManager::Preset), state);
    // Live operation starts only after a usable read. For the other outcomes it must stay off, or
    // edits would be sent on top of a preset the model does not hold.
    QCOMPARE(rig.manager->liveSyncer()->state(), liveOn ? LiveSyncer::Synced : LiveSyncer::Off);
    QCOMPARE(calls.success, liveOn ? 1 : 0);
    QCOMPARE(calls.failure, liveOn ? 0 : 1);
    QVERIFY(!rig.manager->isResyncing());
    if (liveOn) {
        // The gain of -7.5 differs from the helper's default of -3.0, so a match means this very
        // image reached the model.
        QCOMPARE(rig.live->presetTypeId(), 4001);
        QCOMPARE(rig.live->value(gainOfInput0).toDouble(), -7.5);
        // The model keeps the manager's context.
        QCOMPARE(rig.live->context(), rig.manager->context().staticCast<Pxa::PresetContext>());
    }

    // A later read recovers whatever the first one left.
    rig.manager->resync({}, {});
    answerRead(rig);
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp2::resyncWhileOneRunsJoinsIt_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("read answered") << true;
    QTest::newRow("read refused") << false;
}

void TestSyncManagerAmp2::resyncWhileOneRunsJoinsIt()
{
    QFETCH(bool, answered);
    Amp2Rig rig(*m_registry);
    // Each caller has its own counters, so an answer given to one of them twice cannot pass for an
    // answer to both.
    Calls first;
    Calls second;
    rig.manager->resync(first.onSuccess(), first.onFailure());
    // An announced message that never comes fails the test. This one therefore also checks that
    // the second call found the first read still queued and took the joining path.
    QTest::ignoreMessage(QtDebugMsg, "resyncPreset is ongoing in state Queued");
    // The provider hands its callbacks to the same read.
    PresetProviderSma2 provider(rig.manager.get());
    provider.resync(second.onSuccess(), second.onFailure());
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("read")});

    if (answered)
        answerRead(rig);
    else
        rig.reject(QStringLiteral("read"), 3);
    // The sum of 1 means that exactly one of the two callbacks ran, and ran once; the lines after
    // it check which one.
    QCOMPARE(first.success + first.failure, 1);
    QCOMPARE(second.success + second.failure, 1);
    QCOMPARE(first.success, answered ? 1 : 0);
    QCOMPARE(second.success, answered ? 1 : 0);
    // Both callers were served by the single read: no second one was queued after the answer or
    // the refusal.
    QCOMPARE(rig.fresh(), QStringList());
}

void TestSyncManagerAmp2::replacedReadStillAnswersItsCallers()
{
    Amp2Rig rig(*m_registry);
    Calls reader;
    Calls joiner;
    rig.manager->resync(reader.onSuccess(), reader.onFailure());
    rig.manager->resync(joiner.onSuccess(), joiner.onFailure());
    rig.fresh();
    // A copy of the command is kept now, as it is needed to find this same read among the
    // cancelled ones after the submission has taken its place.
    const Pxa::DeviceCommand read = rig.last(QStringLiteral("read"));

    // Submitting the model replaces the read: it is cancelled, and those who
    // waited for it hear that it did not succeed, once.
    rig.manager->submitLivePreset();
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("submit")});
    QVERIFY(rig.comm.cancelled.contains(read));
    QCOMPARE(reader.failure, 1);
    QCOMPARE(joiner.failure, 1);
    QCOMPARE(reader.success + joiner.success, 0);
    // The cancelled read must not settle the category as failed, because the submission that
    // replaced it is still under way.
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);

    // A resync during the submission follows it.
    Calls late;
    // This time the running request is the submission, so the late caller waits for that one and
    // no read is queued for it.
    QTest::ignoreMessage(QtDebugMsg, "presetSubmit is ongoing in state Queued");
    rig.manager->resync(late.onSuccess(), late.onFailure());
    rig.answer(QStringLiteral("submit"));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // The late caller succeeds on the answer to the submission alone; no read is answered in
    // between.
    QCOMPARE(late.success, 1);
    // Still one failure for each of the two earlier callers, 1 + 1 = 2: the end of the submission
    // does not call them again.
    QCOMPARE(reader.failure + joiner.failure, 2);
}

void TestSyncManagerAmp2::liveEditsKeepThePresetInStepUntilOneCannotBeSent()
{
    // Shortens the link's waiting times so that a batched edit goes out quickly. Declared before
    // the rig, it is in force while the rig is built and ends after it.
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    Amp2Rig rig(*m_registry);
    rig.manager->resync({}, {});
    answerRead(rig);
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    rig.fresh();

    rig.live->setValue(gainOfInput0, -9.0);
    // The category changes inside setValue(), before any command is queued. Someone watching the
    // state therefore never sees it in step while an edit still waits to be sent.
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    // The edit is sent after a delay, so the queue has to be polled. The size is compared with
    // what was already seen, because calling fresh() in the loop would use up the command that the
    // next line checks.
    QTRY_VERIFY(rig.comm.queued.size() > rig.seen);
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("type1")});
    rig.answer(QStringLiteral("type1"));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);

    // A change the device cannot take while running ends live operation:
    // out of step, not unreadable.
    rig.live->setValue(TIAddr{"device", "analog-gain"}, 3.0);
    // Checked without waiting: the edit is turned down within setValue() itself, not by an answer
    // of the device.
    QCOMPARE(rig.manager->liveSyncer()->state(), LiveSyncer::Off);
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerAmp2::anotherPresetOnTheDeviceEndsLiveOperation()
{
    Amp2Rig rig(*m_registry);
    rig.manager->resync({}, {});
    answerRead(rig);
    rig.fresh();

    // Without demand the model is only marked out of step ...
    rig.manager->recallPreset(Index(2, true, 0));
    // No read follows the recall because nobody has asked for the preset category yet.
    QCOMPARE(rig.fresh(), (QStringList{QStringLiteral("recall"), QStringLiteral("active")}));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);

    // ... with demand it is read again.
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    // The demand alone starts the read, since the category was left out of step by the recall
    // before.
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("read")});
    answerRead(rig, 4001, -1.0);
    rig.manager->recallPreset(Index(3, true, 0));
    // With the demand in place the read is queued within the same call, without waiting for the
    // recall or the query for the active preset to be answered.
    QCOMPARE(rig.fresh(), (QStringList{QStringLiteral("recall"), QStringLiteral("active"), QStringLiteral("read")}));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    // The gains -1.0 and -2.0 differ so that the final check can tell this read from the one
    // before it.
    answerRead(rig, 4001, -2.0);
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.live->value(gainOfInput0).toDouble(), -2.0);
}

void TestSyncManagerAmp2::storingAsUserPresetRecallsTheStoredPreset()
{
    Amp2Rig rig(*m_registry);
    rig.manager->resync({}, {});
    answerRead(rig);
    rig.fresh();

    Pxa::AbstractRequest *request = rig.manager->saveAsUserPreset(QStringLiteral("Hall"));
    QVERIFY(request);
    // The name is written into the model before the device has answered anything, so the submitted
    // preset already carries it.
    QCOMPARE(rig.live->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Hall"));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    // Storing touches two categories: the running preset is sent and the list gains an entry. Both
    // are marked at once.
    QCOMPARE(rig.state(AbstractSyncManager::PresetList), AbstractSyncManager::Syncing);
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("submit")});
    rig.answer(QStringLiteral("submit"));
    // The stored slot is recalled without counting as another preset.
    const QStringList next = rig.fresh();
    // Other commands may be queued next to the recall, so only its presence is required here, not
    // its position.
    QVERIFY2(next.contains(QStringLiteral("recall")), qPrintable(next.join(u',')));
    // Byte 2 of the recall payload carries the slot number, which shows that the slot reserved for
    // the submission is the one recalled.
    const QByteArray recall = rig.last(QStringLiteral("recall")).header->payload();
    QCOMPARE(quint8(recall.at(2)), quint8(0)); // the first free user slot
    rig.answer(QStringLiteral("recall"));
    // In step without another read: the device now runs what the model already holds. Compare the
    // recall of a foreign preset, which puts the category out of step.
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QVERIFY(!rig.manager->isAwaitingRecall());
}

void TestSyncManagerAmp2::stepThatRaisesLeavesNoCategorySyncing()
{
    Amp2Rig rig(*m_registry);
    rig.manager->resync({}, {});
    answerRead(rig);
    // Every user slot is taken: reserving one raises.
    QVector<Index> full;
    // Indices 0 to 254 fill 255 slots. The int counter is cast only when the index is built, so
    // the loop does not depend on quint8 arithmetic.
    for (int i = 0; i <= 254; ++i)
        full.append(Index(quint8(i), true, 0));
    // The list is requested from the syncer directly, not through the manager. The xover part is
    // answered before the list block, and only then does the syncer know that no slot is free.
    rig.syncer->retrievePresetList();
    rig.answer(QStringLiteral("xover"), QByteArray(), QByteArray(4, '\0'));
    rig.answer(QStringLiteral("list"), QByteArray(), SyncerRig::listBlock(full));
    rig.fresh();

    // The text is taken from the exception type itself, so the expected warning follows any change
    // of its wording.
    const QString raised = Pxa::SchedulePresetIdxFailed(QStringLiteral("PresetUploadSchedulerBank0")).message();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Saving the running preset as user preset failed on %1 : %2")
                                        .arg(rig.device.toString(), raised)));
    // The exception does not leave the manager: it is logged as a warning and the caller gets
    // null.
    QCOMPARE(rig.manager->saveAsUserPreset(QStringLiteral("Hall")), nullptr);
    // Both categories must leave the syncing state here. No request exists that could end it
    // later, so they would otherwise stay in it for good.
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    QCOMPARE(rig.state(AbstractSyncManager::PresetList), AbstractSyncManager::OutOfSync);
    QVERIFY(!rig.manager->isResyncing());
    QCOMPARE(rig.fresh(), QStringList());

    // A resynchronisation recovers both.
    rig.manager->addCategoryDemand({AbstractSyncManager::PresetList, AbstractSyncManager::Preset});
    const QStringList asked = rig.fresh();
    QVERIFY2(asked.contains(QStringLiteral("read")) && asked.contains(QStringLiteral("xover")),
             qPrintable(asked.join(u',')));
    answerRead(rig);
    rig.answer(QStringLiteral("xover"), QByteArray(), QByteArray(4, '\0'));
    // The new list names one slot only, which replaces the full list that made the reservation
    // fail.
    rig.answer(QStringLiteral("list"), QByteArray(), SyncerRig::listBlock({Index(0, true, 0)}));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.state(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp2::submittedImagesSyncTheCategoryOfTheirHint_data()
{
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("category");
    // Both rows submit the same image; the expected category changes with the hint alone.
    QTest::newRow("user preset") << 1 << int(AbstractSyncManager::PresetList);
    QTest::newRow("crossover preset") << 0 << int(AbstractSyncManager::XoverPresetList);
}

void TestSyncManagerAmp2::submittedImagesSyncTheCategoryOfTheirHint()
{
    QFETCH(int, hint);
    QFETCH(int, category);
    Amp2Rig rig(*m_registry);
    const int other = category == AbstractSyncManager::PresetList ? AbstractSyncManager::XoverPresetList
                                                                  : AbstractSyncManager::PresetList;
    // The other category is compared with its own earlier state, so the test makes no assumption
    // about where a new manager starts.
    const LinkState otherBefore = rig.state(other);
    // The second argument of the index is false in both rows, so the number alone decides: 1 leads
    // to the preset list, 0 to the crossover list.
    QVERIFY(rig.manager->submitPreset({imageOf(4001)}, Index(quint8(hint), false, 0)));
    QCOMPARE(rig.state(category), AbstractSyncManager::Syncing);
    QCOMPARE(rig.state(other), otherBefore);
    // value(0) gives an empty string for an empty list, so a missing command shows up as a failed
    // comparison and not as an access out of range.
    QCOMPARE(rig.fresh().value(0), QStringLiteral("submit"));
}

void TestSyncManagerAmp2::erasingCrossoverPresetsStopsAtTheFirstFailure()
{
    Amp2Rig rig(*m_registry);
    Calls calls;
    rig.manager->eraseXoverPresets({Index(1, false, 0), Index(2, false, 0), Index(3, false, 0)}, calls.onSuccess(),
                                   calls.onFailure());
    // All three erasures are queued at once, without waiting for each other, so a failure in the
    // middle finds the last one still open.
    QCOMPARE(rig.fresh(), (QStringList{QStringLiteral("erase"), QStringLiteral("erase"), QStringLiteral("erase")}));
    QCOMPARE(rig.state(AbstractSyncManager::XoverPresetList), AbstractSyncManager::Syncing);
    // The three commands share one name, so they are picked by position. The new rig has queued
    // nothing before them, which puts them at 0, 1 and 2.
    const Pxa::DeviceCommand first = rig.comm.queued.at(0);
    const Pxa::DeviceCommand second = rig.comm.queued.at(1);
    const Pxa::DeviceCommand third = rig.comm.queued.at(2);
    rig.comm.answer(first);
    SyncerRig::settle();
    QTest::ignoreMessage(QtDebugMsg, "Erasing xover preset PIL::Index(2, up=false, bank=0) failed: "
                                     "Request rejected by device.");
    rig.comm.reject(second, 3);
    SyncerRig::settle();
    // The third erasure is never answered; it ends by being cancelled when the second one fails.
    QVERIFY(rig.comm.cancelled.contains(third));
    QCOMPARE(rig.state(AbstractSyncManager::XoverPresetList), AbstractSyncManager::OutOfSync);
    // One failure stands for the whole batch, although the first erasure had succeeded.
    QCOMPARE(calls.failure, 1);
    QCOMPARE(calls.success, 0);
    QCOMPARE(rig.manager->xoverEraseRequestCount(), 0);
    // After a failure the list is not read again by itself, so the category stays out of step
    // until someone resynchronises it.
    QCOMPARE(rig.fresh().count(QStringLiteral("xover")), 0);
}

void TestSyncManagerAmp2::erasingCrossoverPresetsReadsTheListOnce()
{
    Amp2Rig rig(*m_registry);
    Calls calls;
    rig.manager->eraseXoverPresets({Index(1, false, 0), Index(2, false, 0)}, calls.onSuccess(), calls.onFailure());
    rig.fresh();
    rig.comm.answer(rig.comm.queued.at(0));
    rig.comm.answer(rig.comm.queued.at(1));
    // The read waits for the last of the two erasures; one read after each would give two entries
    // here.
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("xover")});
    // Erasing is not yet success: the caller hears of it only when the list has been read back.
    QCOMPARE(calls.success + calls.failure, 0);
    rig.answer(QStringLiteral("xover"), QByteArray(), QByteArray(4, '\0'));
    QCOMPARE(calls.success, 1);
    QCOMPARE(calls.failure, 0);
    QCOMPARE(rig.state(AbstractSyncManager::XoverPresetList), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp2::illegalNameThrowsBeforeAnyRequest()
{
    Amp2Rig rig(*m_registry);
    // The name is checked before the category is marked as syncing. If the order were reversed,
    // the exception would leave a state that no request could end.
    const LinkState before = rig.state(AbstractSyncManager::DeviceData);
    QVERIFY_EXCEPTION_THROWN(rig.manager->submitDeviceName(QStringLiteral("Stage \u20ac")),
                             Pxa::IllegalDeviceName);
    QCOMPARE(rig.fresh(), QStringList());
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), before);
}

void TestSyncManagerAmp2::nameSubmissionSettlesDeviceData()
{
    Amp2Rig rig(*m_registry);
    rig.manager->submitDeviceName(QStringLiteral("Stage left"));
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("type2")});
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);
    // Device data that arrives meanwhile does not end the submission.
    QTest::ignoreMessage(QtDebugMsg, "Ignoring deviceDataChanged, as our nameRequestSubmit is in state Queued");
    // The signal is emitted by hand to stand for device data arriving while the name is still on
    // its way.
    emit rig.device.deviceDataChanged(&rig.device);
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);
    rig.answer(QStringLiteral("type2"));
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);

    // A refused name leaves the data out of step until it is read again.
    rig.manager->submitDeviceName(QStringLiteral("Stage right"));
    // Takes the second submission off the record; what follows concerns only how its refusal is
    // handled.
    rig.fresh();
    QTest::ignoreMessage(QtDebugMsg, "submitName failed: Request rejected by device.");
    rig.reject(QStringLiteral("type2"), 3);
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerAmp2::runtimeRecords_data()
{
    QTest::addColumn<QByteArray>("extensions");
    QTest::addColumn<bool>("found");
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    // An entry of type 8 with length 6: two header bytes and four of content. The length so counts
    // the header, and a scan that adds it to its position lands on the entry behind.
    const QByteArray other = QByteArray::fromHex("0806") + QByteArray(4, '\x11');
    QTest::newRow("one entry") << runtimeEntry(3600, 7200) << true << qint64(3600) << qint64(7200);
    QTest::newRow("behind another entry") << other + runtimeEntry(5, 6) << true << qint64(5) << qint64(6);
    QTest::newRow("the last of two counts") << runtimeEntry(1, 2) + runtimeEntry(3, 4) << true << qint64(3)
                                            << qint64(4);
    // Only six of the second entry's ten bytes are there, so it is passed over and the values of
    // the first one stand.
    QTest::newRow("a second beyond the data") << runtimeEntry(1, 2) + runtimeEntry(3, 4).left(6) << true
                                              << qint64(1) << qint64(2);
    QTest::newRow("none") << other << false << qint64(0) << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0);
    QTest::newRow("first beyond the data") << runtimeEntry(1, 2).left(8) << false << qint64(0) << qint64(0);
    // A length of 0 would keep the scan on the same position for ever, so it stops there and the
    // valid entry behind is not reached.
    QTest::newRow("zero length stops the scan") << QByteArray::fromHex("0800") + runtimeEntry(1, 2) << false
                                                << qint64(0) << qint64(0);
    // Length 4 leaves two bytes for values. 0x01020304 is stored as 04 03 02 01, of which 04 03
    // remain and give 0x0304; the missing bytes and the whole total count as zero. The bytes
    // behind it start with 00 00, which is again a zero length and ends the scan.
    QTest::newRow("short entry reads zeros") << runtimeEntry(0x01020304, 9, 4).left(4) + QByteArray(4, '\0')
                                             << true << qint64(0x0304) << qint64(0);
}

void TestSyncManagerAmp2::runtimeRecords()
{
    QFETCH(QByteArray, extensions);
    QFETCH(bool, found);
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    // Both start at zero, which is also what the rows without a usable entry expect to find
    // afterwards.
    qint64 c = 0;
    qint64 t = 0;
    QCOMPARE(readRuntimeRecord(extensions, &c, &t), found);
    QCOMPARE(c, current);
    QCOMPARE(t, total);
}

void TestSyncManagerAmp2::runtimesRunOnWhileOnline()
{
    Amp2Rig rig(*m_registry, ::device(176, "1.0.0.0"), {runtimeEntry(3600, 7200)});
    const SyncManagerAmp2::Runtimes start = rig.manager->runtimes();
    // Less than a second has passed since the manager was built, so the values are still those of
    // the record.
    QCOMPARE(start.current, qint64(3600));
    QCOMPARE(start.total, qint64(7200));
    // No new record arrives in this test: the manager itself counts the seconds on from the values
    // it was given.
    QTRY_COMPARE_WITH_TIMEOUT(rig.manager->runtimes().current, qint64(3601), 3000);
    // The total moves together with the current time, from 7200 to 7201.
    QCOMPARE(rig.manager->runtimes().total, qint64(7201));
}

void TestSyncManagerAmp2::vanishingDeviceEndsEveryRequestAndTimer()
{
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    // Held by pointer so that the device can be destroyed in the middle of the test.
    auto rig = std::make_unique<Amp2Rig>(*m_registry);
    rig->manager->resync({}, {});
    answerRead(*rig);
    rig->live->setValue(gainOfInput0, -4.0); // a live edit waits for its batch
    Calls calls;
    rig->manager->resync(calls.onSuccess(), calls.onFailure());
    rig->manager->submitDeviceName(QStringLiteral("Going"));
    rig->manager->eraseXoverPresets({Index(1, false, 0)}, {}, {});
    rig->fresh();
    // The queue belongs to the rig, so its size is copied before the rig goes.
    const int queued = rig->comm.queued.size();
    // A QPointer turns null when its object is deleted, so the end of the request can be observed
    // without touching it.
    const QPointer<Pxa::AbstractRequest> read = rig->manager->resyncRequest();
    QVERIFY(read);

    // The plain pointer is for the checks below; ownership passes to keep, which holds the manager
    // until the test returns.
    SyncManagerAmp2 *manager = rig->manager.get();
    // The device goes; the manager stays (it is the device manager's).
    std::unique_ptr<SyncManagerAmp2> keep = std::move(rig->manager);
    rig.reset();
    QVERIFY(!manager->device());
    // The waiting caller is told of the failure while the device is going, not left without an
    // answer.
    QCOMPARE(calls.failure, 1);
    QVERIFY(!manager->resyncRequest() && !manager->presetSubmitRequest());
    QCOMPARE(manager->xoverEraseRequestCount(), 0);
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::OutOfSync);
    for (const QTimer *timer : manager->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
    // The edit that waited for its batch is dropped, as there is no device left to send it to.
    QCOMPARE(manager->liveSyncer()->pendingCount(), 0);
    QVERIFY(queued >= 3);
    // The requests it had started end.
    QTRY_VERIFY(read.isNull());

    // Nothing it does afterwards reaches for the device.
    Calls after;
    manager->resync(after.onSuccess(), after.onFailure());
    QCOMPARE(after.failure, 1);
    QCOMPARE(manager->saveAsUserPreset(QStringLiteral("x")), nullptr);
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerAmp2::destroyedManagerLeavesNoRequestBehind_data()
{
    addTeardownRows();
}

void TestSyncManagerAmp2::destroyedManagerLeavesNoRequestBehind()
{
    QFETCH(bool, write);
    Amp2Rig rig(*m_registry);
    // The shared check decides when the lambda runs. The lambda supplies only what is particular
    // to this amplifier: an answered submission for the write row, an image for the read row.
    checkDestroyedManagerLeavesNoRequestBehind(rig, write, [&] {
        if (write)
            rig.answer(QStringLiteral("submit"));
        else
            answerRead(rig);
    });
}

void TestSyncManagerAmp2::providerAvailabilityFollowsThePreset()
{
    Amp2Rig rig(*m_registry);
    PresetProviderSma2 provider(rig.manager.get());
    QCOMPARE(provider.preset(), rig.live.get());
    rig.manager->resync({}, {});
    // The values seen in this test: 1 while a read or a submission is under way, 2 after an
    // unreadable preset, 0 when the model is in step.
    QCOMPARE(provider.availability(), 1);
    answerRead(rig, 6500);
    QCOMPARE(provider.availability(), 2);
    rig.manager->resync({}, {});
    answerRead(rig);
    QCOMPARE(provider.availability(), 0);

    // Committing writes the model to the live slot.
    rig.fresh();
    provider.commitPreset();
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("submit")});
    QCOMPARE(provider.availability(), 1);
    rig.answer(QStringLiteral("submit"));
    QCOMPARE(provider.availability(), 0);
}

void TestSyncManagerAmp2::providerOutlivingItsManager()
{
    Amp2Rig rig(*m_registry);
    PresetProviderSma2 provider(rig.manager.get());
    // The provider holds on to a manager that is now gone. It must notice this in each call below:
    // no model, availability 2, a commit that queues nothing and a resync that fails at once.
    rig.manager.reset();
    QCOMPARE(provider.preset(), nullptr);
    QCOMPARE(provider.availability(), 2);
    QVERIFY(!provider.limitsInputSources());
    provider.commitPreset();
    Calls calls;
    provider.resync(calls.onSuccess(), calls.onFailure());
    QCOMPARE(calls.failure, 1);
    QCOMPARE(calls.success, 0);
    QCOMPARE(rig.fresh(), QStringList());
}

void TestSyncManagerAmp2::providerLimitsInputSources_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("optionBit0");
    QTest::addColumn<bool>("limits");
    QTest::newRow("0.104.0.255") << "0.104.0.255" << false << true;
    QTest::newRow("0.104.1.0") << "0.104.1.0" << false << false;
    QTest::newRow("1.0.0.0") << "1.0.0.0" << false << false;
    QTest::newRow("1.0.0.0 with option") << "1.0.0.0" << true << true;
    QTest::newRow("0.104.1.0 with option") << "0.104.1.0" << true << true;
}

void TestSyncManagerAmp2::providerLimitsInputSources()
{
    QFETCH(QString, firmware);
    QFETCH(bool, optionBit0);
    QFETCH(bool, limits);
    Pxa::DeviceData data = ::device(176, firmware.toLatin1().constData());
    data.setHardwareOption(0, optionBit0);
    Amp2Rig rig(*m_registry, data);
    PresetProviderSma2 provider(rig.manager.get());
    QCOMPARE(provider.limitsInputSources(), limits);
    // The free function sees only the base type and must still agree with the provider.
    QCOMPARE(Pxl::limitsInputSources(static_cast<const SyncManagerBase *>(rig.manager.get())), limits);
}

void TestSyncManagerAmp2::demoAmplifierComesInStep()
{
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 2, 0, 0);
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    // The mock answers by itself after a short delay, so the states below are reached through the
    // event loop and have to be polled.
    device->setResponseDelay(1);
    std::unique_ptr<Pxa::DPreset> live(m_registry->createPreset(4001));
    // Declared after the model and the device, so it is destroyed before both.
    SyncManagerAmp2 manager(live.get(), device.get(), m_registry->modelLimits());

    manager.addCategoryDemand({0, 1, 2, 3, 4, 5});
    for (int c : manager.syncCategories())
        QTRY_COMPARE_WITH_TIMEOUT(manager.categorySyncState(c), AbstractSyncManager::InSync, 5000);
    QCOMPARE(manager.combinedSyncState(), AbstractSyncManager::InSync);
    // The model is the device's running preset, with the identity of the device.
    const auto *amp = static_cast<Amp2MockDevice *>(device.get());
    // Compared with the device's own preset and not with a fixed number, so the test does not
    // depend on the demo preset's content.
    QCOMPARE(live->value(gainOfInput0), amp->livePreset()->value(gainOfInput0));
    QCOMPARE(manager.context()->deviceIdentity().deviceTypeId, 176);
    // The demo device reports its runtime.
    QCOMPARE(manager.runtimes().total, qint64(152580));
    // Its device data needs no reading.
    manager.setCategorySyncState(AbstractSyncManager::DeviceData, AbstractSyncManager::OutOfSync);
    // Announced beforehand because the message marks the path wanted here: the category returns to
    // being in step without a request, which is why the state can be compared right after the
    // call.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Omitting device data reload for %1")
                                                    .arg(device->displayName())));
    manager.resyncDemandedCategories(false);
    QCOMPARE(manager.categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
    manager.stopPulsing();
}

void TestSyncManagerAmp2::demoAmplifierTakesModelEditsAndRecalls()
{
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(1, 2, 0, 0);
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    device->setResponseDelay(1);
    // The cast is unchecked and relies on the builder making this class for device type 176; the
    // two must be changed together.
    auto *amp = static_cast<Amp2MockDevice *>(device.get());
    std::unique_ptr<Pxa::DPreset> live(m_registry->createPreset(4001));
    SyncManagerAmp2 manager(live.get(), device.get(), m_registry->modelLimits());
    manager.addCategoryDemand({AbstractSyncManager::PresetList, AbstractSyncManager::Preset});
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);

    // An edit of the model reaches the running preset of the device.
    live->setValue(gainOfInput0, -6.0);
    // The edit takes the category out of step at once, so this waits for the device to confirm it.
    // Only then can the next line compare the device's value without polling.
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(amp->livePreset()->value(gainOfInput0).toDouble(), -6.0);

    // Stored as a user preset, edited, then the stored one recalled: the
    // device runs it again and the model follows.
    QVERIFY(manager.saveAsUserPreset(QStringLiteral("Stored")));
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
    const std::optional<Index> stored = manager.syncer()->activeIdx();
    // The active index is optional, so it is tested before use. After storing, the active preset
    // must be a user slot.
    QVERIFY(stored && stored->up);
    live->setValue(gainOfInput0, -12.0);
    // Waits until the device really runs -12.0. The -6.0 expected after the recall can then come
    // only from the stored preset, not from an edit that never arrived.
    QTRY_COMPARE(amp->livePreset()->value(gainOfInput0).toDouble(), -12.0);
    QVERIFY(manager.recallPreset(*stored));
    // The value is awaited first, since it shows that the model was read again after the recall;
    // the state check then confirms that this read has finished.
    QTRY_COMPARE(live->value(gainOfInput0).toDouble(), -6.0);
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
}

// The generated moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
HALCYRA_TEST_MAIN(TestSyncManagerAmp2)
#include "tst_syncmanageramp2.moc"
