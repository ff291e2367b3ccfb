// The sync states of mapped devices of the three kinds, driven by the link
// states of the real sync managers of demo devices, and the operations
// that bring a scenario object and its device in step.

#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/mappedamplifier.h"
#include "pxl/mapping/mappedamplifier2.h"
#include "pxl/mapping/mappedspeaker.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "pxl/demodevices/zormockdevice.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/sync/syncmanagerspeaker.h"
#include "pxl/userpresets/pup.h"

#include "mappedspeakerrig.h"
#include "support/testmain.h"

using Pxl::AbstractSyncManager;
using Pxl::Orv::SyncState;

namespace {

// A second-generation manager whose offer to take the connection over the
// test sets.
class TakeOverAmp2Manager : public Pxl::SyncManagerAmp2
{
    Q_OBJECT
public:
    using SyncManagerAmp2::SyncManagerAmp2;
    // Returns the public flag, so a test can withdraw the offer between two fetches on the same
    // manager.
    bool mayTakeOver() const override { return offered; }
    bool offered = true;
};

// Serves one sync manager for every device.
class OneManagerHost : public Pxl::MappedDeviceHost
{
public:
    // The manager is only borrowed and must outlive the host; fetchStateTakeOver declares it first
    // for that reason.
    explicit OneManagerHost(Pxl::AbstractSyncManager *manager) : m_manager(manager) {}
    // Offers no device, so a mapped device under this host stays Offline until the test calls
    // bindDevice itself.
    Pxa::Device *availableDeviceFor(Pxl::DeviceObject *) const override { return nullptr; }
    Pxl::AbstractSyncManager *syncManagerForDevice(Pxa::Device *) const override { return m_manager; }
    Pxl::UserPresetListModel *userPresetListModelFor(Pxa::Device *) const override { return nullptr; }

private:
    Pxl::AbstractSyncManager *m_manager;
};

// Runs the event loop until the state is reached or ms have passed. A state that already holds
// returns true at once, so after an action meant to leave that state, check the intermediate state
// first, as unchangedScenarioValueDoesNotStaySyncing does with Syncing.
bool mappedWait(Pxl::AbstractMappedDevice *mapped, SyncState state, int ms = 10000)
{
    return QTest::qWaitFor([&] { return mapped->state() == state; }, ms);
}

} // namespace

// Tests share no device state: makeMapped tears down the previous rig and builds a new one for the
// kind asked for. Only fetchStateTakeOver assembles its objects by hand, because it needs its own
// manager and host.
class TestMappedDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkStateTable_data();
    void linkStateTable();
    void sameStateEmitsNothing();
    void fetchStateInStep();
    void fetchStateTakeOver_data();
    void fetchStateTakeOver();
    void masterGainWithinAThousandthIsEqual();
    void unchangedScenarioValueDoesNotStaySyncing();
    void scenarioEditsByKind();
    void speakerDialogTakesTheDevicePreset();
    void destroyedObjectUnmapsNow_data();
    void destroyedObjectUnmapsNow();
    void firstGenerationInputsComeFromTheBoundDevice();
    void baseAbsentFromTheDeviceIsNeverRecalled();
    void cleanupTestCase();

private:
    // A mapped device of the kind ("amp1", "amp2", "speaker") bound to its
    // demo device and in step; null when that could not be reached.
    Pxl::AbstractMappedDevice *makeMapped(const QString &kind);

    // The mapper and the host are given raw pointers into this rig, so it is declared first and
    // therefore destroyed last. The explicit resets in makeMapped and cleanupTestCase keep the
    // same order.
    std::unique_ptr<MappingRig> m_rig;
    std::unique_ptr<MappedTestHost> m_host;
    std::unique_ptr<Pxl::DeviceMapper> m_mapper;
    std::unique_ptr<MappedSpeakerRig> m_speakerRig;
    // Points into m_speakerRig and is set only when the speaker kind was built last; it is cleared
    // before that rig goes away.
    MappedTestSystem *m_system = nullptr;
};

void TestMappedDevices::initTestCase()
{
    Pxl::registerMetaTypes();
}

// The returned pointer must not be used after the next call, which destroys the rig behind it. The
// start state depends on the kind: amp2 is waited into InSync, amp1 into SyncLost, and a speaker
// relies on its rig reporting ready. Any kind other than "amp1" and "amp2" builds the speaker.
Pxl::AbstractMappedDevice *TestMappedDevices::makeMapped(const QString &kind)
{
    // Dependents go before what they point to: first the pointer into the speaker rig, then the
    // mapper and the host, and last the rig whose manager, scenario and configuration they use.
    m_system = nullptr;
    m_speakerRig.reset();
    m_mapper.reset();
    m_host.reset();
    m_rig.reset();
    m_rig = std::make_unique<MappingRig>();
    m_host = std::make_unique<MappedTestHost>(m_rig->manager.get());
    if (kind == QLatin1String("amp2")) {
        Pxa::MockDevice *amp = m_rig->makeAmp2(QStringLiteral("Amp"));
        m_rig->find(amp);
        // The scenario rows carry the demo device's own unique id, so the scenario object and the
        // device found above describe the same amplifier.
        if (!m_rig->open(m_rig->amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())))
            return nullptr;
        m_mapper = std::make_unique<Pxl::DeviceMapper>(m_rig->manager.get(), m_rig->scenario.get(),
                                                       m_rig->configuration.get());
        Pxl::AbstractMappedDevice *mapped =
            m_mapper->mappedDeviceFor(m_rig->scenario->devicesModel()->amplifier2Objects().value(0));
        // The wait is part of the contract: callers start counting state signals right away and
        // would otherwise pick up those of the first synchronisation.
        return mapped && mappedWait(mapped, Pxl::Orv::InSync) ? mapped : nullptr;
    }
    if (kind == QLatin1String("amp1")) {
        Pxl::MockDeviceBuilder builder(m_rig->registry.get());
        builder.setDeviceTypeId(141);
        builder.setVendorId(4);
        builder.setName(QStringLiteral("Zor"));
        m_rig->devices.push_back(builder.build());
        Pxa::MockDevice *zor = m_rig->devices.back().get();
        zor->setResponseDelay(1);
        // A stored preset "Stage" at 0 and a user preset over it, which runs.
        auto *demoDevice = qobject_cast<Pxl::ZorMockDevice *>(zor);
        // In this setup type 6500 is the stored preset and 6501 the user preset laid over it. The
        // user preset is adapted to "Stage" and names it, at position 0, as its base.
        std::unique_ptr<Pxa::DPreset> stage(m_rig->registry->createPreset(6500));
        stage->setValue(Pxa::TIAddr{"device", "name"}, QStringLiteral("Stage"));
        std::unique_ptr<Pxa::DPreset> user(m_rig->registry->createPreset(6501));
        Pxl::Pup::adaptUserPresetToBasePreset(*user, *stage);
        Pxl::Pup::setBasePreset(*user, QStringLiteral("Stage"), 0);
        // The null check comes first, so a failed cast ends the setup before the device is used.
        // The user preset is added in its binary form, unlike the stored one.
        if (!demoDevice || !demoDevice->addPreset(*stage)
            || !demoDevice->addPresetImage(m_rig->registry->binaryConverter()->binaryFromPreset(*user), true))
            return nullptr;
        // The flag in the index tells the two lists apart: true picks the user preset at 0, false
        // the stored one. Recalling the user preset must end with "Stage" as the base, and that
        // takes effect later, hence the wait. The manager gets to find the device only after it
        // has settled.
        demoDevice->recallPreset(Pxa::PresetInfoList::Index(0, true, 0), 0);
        if (!QTest::qWaitFor([&] { return demoDevice->basePreset() == Pxa::PresetInfoList::Index(0, false, 0); }))
            return nullptr;
        m_rig->find(zor);
        const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(zor);
        // The scenario gets a freshly created preset rather than the user preset that runs on the
        // device.
        const std::unique_ptr<Pxa::DPreset> preset(m_rig->registry->createPreset(6501));
        // The dsp row comes first and the device row refers to it through the shared id 104. The
        // preset is written as a hexadecimal blob literal, which contains no percent sign that a
        // later arg() could mistake for a placeholder.
        const QStringList rows{
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, unique_id, user_preset) "
                           "VALUES (104, 141, %1, %2, %3, X'%4');")
                .arg(identity.vendor)
                .arg(identity.firstModelId())
                .arg(zor->uniqueId())
                .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
            QStringLiteral("INSERT INTO device VALUES (4, 0, 'Zor', 104);")};
        if (!m_rig->open(rows))
            return nullptr;
        m_mapper = std::make_unique<Pxl::DeviceMapper>(m_rig->manager.get(), m_rig->scenario.get(),
                                                       m_rig->configuration.get());
        Pxl::AbstractMappedDevice *mapped =
            m_mapper->mappedDeviceFor(m_rig->scenario->devicesModel()->amplifierObjects().value(0));
        // Bound, with its manager attached; the demo device leaves the
        // preset out of step, and the scenario has no definition installed.
        return mapped && mapped->syncManager() && mappedWait(mapped, Pxl::Orv::SyncLost) ? mapped : nullptr;
    }
    // A beam-steering system: its own rig, in step.
    m_host.reset();
    // The rig built at the top serves the amplifier kinds only; its host had to go first because
    // it holds the rig's manager.
    m_rig.reset();
    m_speakerRig = std::make_unique<MappedSpeakerRig>();
    if (!m_speakerRig->ready)
        return nullptr;
    m_system = &m_speakerRig->system;
    return m_speakerRig->speaker.get();
}

// Crosses 13 pairs of current state and link state with the three kinds, which gives 39 cases.
// Most rows agree across the kinds; the others record where they differ. For example, a link that
// turns Unreadable while Syncing leads to SyncLost on amp1, Inconsistent on amp2 and ReadyToSync
// on the speaker.
void TestMappedDevices::linkStateTable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<SyncState>("current");
    QTest::addColumn<int>("link");
    QTest::addColumn<SyncState>("next");
    // The link states and the mapped states share names such as InSync and Syncing. In this
    // function the lower-case constants are link states, while the capitalised names come from
    // Pxl::Orv.
    const int inSync = AbstractSyncManager::InSync;
    const int syncing = AbstractSyncManager::Syncing;
    const int outOfSync = AbstractSyncManager::OutOfSync;
    const int unreadable = AbstractSyncManager::Unreadable;
    using namespace Pxl::Orv;
    // One transition: the state before, the link state that arrives, and the expected state for
    // each kind.
    struct Row
    {
        SyncState current;
        int link;
        SyncState amp1, amp2, speaker;
    };
    // Offline is left by no link state listed here, and FetchingState is kept while the link is
    // still syncing. With the link in step, amp1 reaches InSync only from InSync or Syncing; from
    // ReadyToSync or SyncLost it becomes Inconsistent.
    const Row rows[] = {
        {InSync, inSync, InSync, InSync, InSync},
        {Syncing, inSync, InSync, InSync, InSync},
        {Syncing, syncing, Syncing, Syncing, Syncing},
        {InSync, syncing, Syncing, FetchingState, FetchingState},
        {InSync, outOfSync, SyncLost, SyncLost, SyncLost},
        {Syncing, unreadable, SyncLost, Inconsistent, ReadyToSync},
        // The structure check of a first-generation amplifier needs its
        // definition, which the test does not install.
        {ReadyToSync, inSync, Inconsistent, InSync, InSync},
        {SyncLost, inSync, Inconsistent, InSync, InSync},
        {FetchingState, syncing, FetchingState, FetchingState, FetchingState},
        {ReadyToSync, outOfSync, SyncLost, SyncLost, SyncLost},
        {Inconsistent, unreadable, SyncLost, Inconsistent, ReadyToSync},
        {Offline, inSync, Offline, Offline, Offline},
        {Offline, outOfSync, Offline, Offline, Offline},
    };
    // Indexed by the numeric link state, so the order must match the values of LinkState, and a
    // new value needs a name here.
    const char *const linkNames[] = {"InSync", "Syncing", "OutOfSync", "Unreadable"};
    for (const Row &row : rows) {
        for (const QString &kind : {QStringLiteral("amp1"), QStringLiteral("amp2"), QStringLiteral("speaker")}) {
            const SyncState next = kind == QLatin1String("amp1") ? row.amp1
                                 : kind == QLatin1String("amp2") ? row.amp2
                                                                 : row.speaker;
            // The three parts make each row name unique, for example "amp2 InSync Syncing". The
            // streamed values must follow the order of the columns added above.
            QTest::addRow("%s %s %s", qPrintable(kind), QMetaEnum::fromType<SyncState>().valueToKey(row.current),
                          linkNames[row.link])
                << kind << row.current << row.link << next;
        }
    }
}

void TestMappedDevices::linkStateTable()
{
    QFETCH(QString, kind);
    QFETCH(SyncState, current);
    QFETCH(int, link);
    QFETCH(SyncState, next);
    Pxl::AbstractMappedDevice *mapped = makeMapped(kind);
    QVERIFY(mapped);
    AbstractSyncManager *manager = mapped->syncManager();
    QVERIFY(manager);
    // Every category in step but the preset, which the row sets last.
    for (int category : manager->demandedCategories())
        manager->setCategorySyncState(category, AbstractSyncManager::InSync);
    // The preset starts from a value other than the one under test, so the last call is a real
    // change: a row for InSync starts from Syncing, the others start from InSync.
    manager->setCategorySyncState(AbstractSyncManager::Preset, link == AbstractSyncManager::InSync
                                                                   ? AbstractSyncManager::Syncing
                                                                   : AbstractSyncManager::InSync);
    // Set only after the categories, because changing them moves the mapped state too. The spy is
    // created later still, so it counts only the change under test.
    mapped->setState(current);
    QSignalSpy linkSignals(mapped, &Pxl::AbstractMappedDevice::linkStateChanged);
    manager->setCategorySyncState(AbstractSyncManager::Preset, AbstractSyncManager::LinkState(link));
    QVERIFY(linkSignals.count() >= 1);
    // With the other demanded categories in step, the preset alone decides the combined link
    // state.
    QCOMPARE(manager->combinedSyncState(), AbstractSyncManager::LinkState(link));
    QCOMPARE(mapped->state(), next);
}

void TestMappedDevices::sameStateEmitsNothing()
{
    Pxl::AbstractMappedDevice *mapped = makeMapped(QStringLiteral("amp2"));
    QVERIFY(mapped);
    QSignalSpy states(mapped, &Pxl::AbstractMappedDevice::stateChanged);
    // The debug line is expected although no signal follows; QtTest fails the test if the
    // announced message never appears.
    QTest::ignoreMessage(QtDebugMsg, "setState on Amp(Amp) : InSync -> InSync");
    mapped->setState(Pxl::Orv::InSync);
    QCOMPARE(states.count(), 0);
    // A real change emits exactly one signal, which shows that the spy was connected and the zero
    // above means something.
    mapped->setState(Pxl::Orv::ReadyToSync);
    QCOMPARE(states.count(), 1);
}

// A fetch on a device already in step completes within the call, so there is no wait: the state
// passes through FetchingState and returns to InSync, which makes two signals.
void TestMappedDevices::fetchStateInStep()
{
    for (const QString &kind : {QStringLiteral("amp2"), QStringLiteral("speaker")}) {
        Pxl::AbstractMappedDevice *mapped = makeMapped(kind);
        QVERIFY2(mapped, qPrintable(kind));
        QSignalSpy states(mapped, &Pxl::AbstractMappedDevice::stateChanged);
        bool asked = false;
        // The callback would agree to a take-over if it were asked; the flag proves that it was
        // not.
        QVERIFY(mapped->fetchState([&](Pxa::Device *) { return asked = true; }));
        QVERIFY(!asked);
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0).at(0).value<SyncState>(), Pxl::Orv::FetchingState);
        QCOMPARE(mapped->state(), Pxl::Orv::InSync);
    }
}

void TestMappedDevices::fetchStateTakeOver_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("declined") << false;
    QTest::newRow("taken over") << true;
}

void TestMappedDevices::fetchStateTakeOver()
{
    QFETCH(bool, answer);
    // This test does not go through makeMapped, so it drops what the previous test left behind
    // itself.
    cleanupTestCase();
    m_rig = std::make_unique<MappingRig>();
    // Not found by the device manager: the test's own manager serves it.
    Pxa::MockDevice *amp = m_rig->makeAmp2(QStringLiteral("Amp"));
    QVERIFY(m_rig->open(m_rig->amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::Amplifier2Object *object = m_rig->scenario->devicesModel()->amplifier2Objects().value(0);
    // The manager works on this preset through a raw pointer. The declaration order of preset,
    // manager, host and mapped device matters, because they are destroyed in reverse and each uses
    // the ones before it.
    std::unique_ptr<Pxa::DPreset> live(m_rig->registry->createPreset(4001));
    TakeOverAmp2Manager manager(live.get(), amp, m_rig->registry->modelLimits());
    OneManagerHost host(&manager);
    Pxl::MappedAmplifier2 mapped(object, m_rig->configuration.get(), &host);
    QCOMPARE(mapped.state(), Pxl::Orv::Offline);
    mapped.bindDevice(amp);
    QVERIFY(mappedWait(&mapped, Pxl::Orv::InSync));

    // Another controller holds the connection and lets it be taken over.
    manager.setCategorySyncState(AbstractSyncManager::Preset, AbstractSyncManager::OutOfSync);
    QCOMPARE(mapped.state(), Pxl::Orv::SyncLost);
    QList<Pxa::Device *> asked;
    // The callback records the device and gives the row's answer. fetchState hands that answer
    // back: declined returns false and leaves SyncLost, accepted returns true and starts reading.
    const bool result = mapped.fetchState([&](Pxa::Device *d) {
        asked << d;
        return answer;
    });
    QCOMPARE(asked, (QList<Pxa::Device *>{amp}));
    QCOMPARE(result, answer);
    if (answer) {
        // The connection is taken over and every demanded category read again.
        QVERIFY(mappedWait(&mapped, Pxl::Orv::InSync));
    } else {
        QCOMPARE(mapped.state(), Pxl::Orv::SyncLost);
    }

    // Without the offer nobody is asked: the demanded categories are read again.
    manager.offered = false;
    // After the declined row the preset is already out of step; after the accepted row this puts
    // it back there, so both rows go on from the same link state.
    manager.setCategorySyncState(AbstractSyncManager::Preset, AbstractSyncManager::OutOfSync);
    asked.clear();
    // The callback would refuse, yet fetchState has to return true, so its result cannot come from
    // the callback.
    QVERIFY(mapped.fetchState([&](Pxa::Device *d) {
        asked << d;
        return false;
    }));
    QVERIFY(asked.isEmpty());
    QVERIFY(mappedWait(&mapped, Pxl::Orv::InSync));
}

// checkDirty returns true when the two sides agree. A difference of 0.0009 lies under the limit of
// 0.001 and counts as equal; one of 0.0011 lies over it and does not.
void TestMappedDevices::masterGainWithinAThousandthIsEqual()
{
    Pxl::AbstractMappedDevice *mapped = makeMapped(QStringLiteral("amp1"));
    QVERIFY(mapped);
    auto *amplifier = qobject_cast<Pxl::MappedAmplifier *>(mapped);
    Pxl::SyncManagerAmp *manager = amplifier->ampManager();
    Pxl::DeviceObject *object = mapped->dbDevice();
    const double deviceGain = manager->masterGain();
    object->setValue(QStringLiteral("dsp.master_gain"), deviceGain + 0.0009);
    QVERIFY(mapped->checkDirty(Pxl::MappedAmplifier::MasterGainAspect));
    object->setValue(QStringLiteral("dsp.master_gain"), deviceGain - 0.0011);
    QVERIFY(!mapped->checkDirty(Pxl::MappedAmplifier::MasterGainAspect));

    // In step, the scenario's gain goes to the device only when it differs
    // by a thousandth or more.
    object->setValue(QStringLiteral("dsp.master_gain"), deviceGain);
    // The amp1 rig starts in SyncLost, so the state is set by hand to reach the case in which
    // scenario edits are forwarded. The gains were made equal just before, so nothing is left over
    // to send.
    mapped->setState(Pxl::Orv::InSync);
    object->setValue(QStringLiteral("dsp.master_gain"), deviceGain + 0.0009);
    QCOMPARE(manager->masterGain(), deviceGain);
    QVERIFY(!manager->isMasterGainWritePending());
    object->setValue(QStringLiteral("dsp.master_gain"), deviceGain + 0.5);
    // The manager reports the new gain at once, while the write to the device is still pending.
    QCOMPARE(manager->masterGain(), deviceGain + 0.5);
    QVERIFY(manager->isMasterGainWritePending());
}

void TestMappedDevices::unchangedScenarioValueDoesNotStaySyncing()
{
    Pxl::AbstractMappedDevice *mapped = makeMapped(QStringLiteral("amp2"));
    QVERIFY(mapped);
    Pxa::DPreset *scenario = mapped->scenarioPreset();
    const Pxa::TIAddr gain{"device", "input", 0, "gain"};
    QVERIFY(scenario->exists(gain));
    QSignalSpy states(mapped, &Pxl::AbstractMappedDevice::stateChanged);
    // A value the device already has: nothing is sent, the state settles at once.
    emit scenario->valueChanged(gain);
    QCOMPARE(mapped->state(), Pxl::Orv::InSync);
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).value<SyncState>(), Pxl::Orv::Syncing);

    // A new value goes to the device and the state follows the link.
    scenario->setValue(gain, scenario->value(gain).toDouble() - 3.0);
    // Confirms that the state has left InSync; without this the wait below could succeed before
    // anything was sent.
    QCOMPARE(mapped->state(), Pxl::Orv::Syncing);
    QVERIFY(mappedWait(mapped, Pxl::Orv::InSync));
    auto *amp2 = qobject_cast<Pxl::MappedAmplifier2 *>(mapped);
    QCOMPARE(amp2->amp2Manager()->livePreset()->value(gain), scenario->value(gain));
}

void TestMappedDevices::scenarioEditsByKind()
{
    // A loudspeaker system waits for the next sync: the edit makes it ReadyToSync.
    Pxl::AbstractMappedDevice *speaker = makeMapped(QStringLiteral("speaker"));
    QVERIFY(speaker);
    Pxa::DPreset *preset = speaker->scenarioPreset();
    QVERIFY(preset->exists(Pxa::TIAddr{"device", "name"}));
    preset->setValue(Pxa::TIAddr{"device", "name"}, QStringLiteral("Edited"));
    QCOMPARE(speaker->state(), Pxl::Orv::ReadyToSync);
    // Unlike the second-generation amplifier above, which sends an edit at once, the speaker sends
    // it only on this call. The live preset is compared after the state has returned to InSync.
    speaker->sync();
    QVERIFY(mappedWait(speaker, Pxl::Orv::InSync));
    auto *manager = qobject_cast<Pxl::MappedSpeaker *>(speaker)->speakerManager();
    QCOMPARE(manager->livePreset()->value(Pxa::TIAddr{"device", "name"}).toString(), QStringLiteral("Edited"));
}

void TestMappedDevices::speakerDialogTakesTheDevicePreset()
{
    Pxl::AbstractMappedDevice *speaker = makeMapped(QStringLiteral("speaker"));
    QVERIFY(speaker);
    auto *mapped = qobject_cast<Pxl::MappedSpeaker *>(speaker);
    Pxa::DPreset *scenario = m_system->preset.get();
    const QList<Pxa::TIAddr> synced = scenario->addressesMatching(Pxl::Orv::syncAddressPatterns(scenario->presetTypeId()));
    Pxa::TIAddr changed;
    // Takes the first synchronised address that holds a double, because the test shifts the value
    // by 1.0. An address outside the synchronised patterns might not count as a difference at all.
    for (const Pxa::TIAddr &address : synced) {
        if (scenario->value(address).type() == QVariant::Double) {
            changed = address;
            break;
        }
    }
    QVERIFY(!changed.isEmpty());
    QVERIFY(scenario->setValue(changed, scenario->value(changed).toDouble() - 1.0, true));
    QVERIFY(!mapped->isPresetInSync());
    // Only a numeric value was changed, so the preset differs while the name still matches; the
    // two are judged separately.
    QVERIFY(mapped->isNameInSync());
    QVERIFY(mapped->canTakeScenarioPreset());
    // A problem reported by the system rules out sending the scenario's preset, which was possible
    // a moment ago. The dialog result is then applied in the other direction.
    m_system->problem = QStringLiteral("beam configuration differs");
    QVERIFY(!mapped->canTakeScenarioPreset());
    mapped->applySyncDialogResult(true, true);
    QCOMPARE(speaker->state(), Pxl::Orv::InSync);
    QCOMPARE(m_system->applied, 1);
    // The scenario has taken the device's value: the shift by 1.0 is gone, and the live preset was
    // not overwritten with it.
    QCOMPARE(scenario->value(changed), mapped->speakerManager()->livePreset()->value(changed));
    QVERIFY(mapped->isPresetInSync());
}

// The input editor's choices: the bound device's source kinds; without a
// device and without an installed definition, none.
void TestMappedDevices::firstGenerationInputsComeFromTheBoundDevice()
{
    auto *mapped = qobject_cast<Pxl::MappedAmplifier *>(makeMapped(QStringLiteral("amp1")));
    QVERIFY(mapped);
    QVERIFY(mapped->device());
    QVector<quint8> expected;
    for (int kind : Pxl::inputSources(mapped->device()->deviceData()))
        expected << quint8(kind);
    // Guards the comparison below, which two empty lists would also pass.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(mapped->availableInputs(), expected);
    // Unmapping drops the device but leaves the mapped object usable, so it can still be asked for
    // its inputs.
    mapped->unmap();
    QVERIFY(!mapped->device());
    QVERIFY(mapped->availableInputs().isEmpty());
}

// A scenario based on a preset the amplifier does not hold: the sync recalls
// nothing (a position outside the list would pick another preset), says so
// and leaves the amplifier inconsistent.
void TestMappedDevices::baseAbsentFromTheDeviceIsNeverRecalled()
{
    auto *mapped = qobject_cast<Pxl::MappedAmplifier *>(makeMapped(QStringLiteral("amp1")));
    QVERIFY(mapped);
    auto *demoDevice = qobject_cast<Pxl::ZorMockDevice *>(mapped->device());
    QVERIFY(demoDevice);
    const Pxa::PresetInfoList::Index before = demoDevice->basePreset();
    Pxa::DPreset *scenario = mapped->dbDevice()->activePreset();
    QVERIFY(scenario);
    // Position 9 does not exist on the demo device, where makeMapped stored a single preset at
    // position 0.
    Pxl::Pup::setBasePreset(*scenario, QStringLiteral("Gone"), 9);
    QTest::ignoreMessage(QtWarningMsg, "The base preset 9 of Zor(Zor) is not on the device; nothing is recalled");
    mapped->sync();
    QCOMPARE(mapped->state(), Pxl::Orv::Inconsistent);
    // A recall takes effect only later, as the wait in makeMapped shows, so an unwanted one gets
    // time to appear before the base is compared.
    QTest::qWait(50);
    QCOMPARE(demoDevice->basePreset(), before);
}

void TestMappedDevices::destroyedObjectUnmapsNow_data()
{
    // Each kind leaves withdrawing its demand to the base it shares.
    QTest::addColumn<QString>("kind");
    QTest::newRow("second generation") << "amp2";
    QTest::newRow("first generation") << "amp1";
}

void TestMappedDevices::destroyedObjectUnmapsNow()
{
    QFETCH(QString, kind);
    Pxl::AbstractMappedDevice *mapped = makeMapped(kind);
    QVERIFY(mapped);
    QPointer<Pxl::AbstractMappedDevice> guard(mapped);
    Pxl::AbstractSyncManager *manager = mapped->syncManager();
    // Taken before the removal as a reference: the count must fall by exactly one, so demands from
    // elsewhere are left alone.
    const int demanded = manager->demandCount(AbstractSyncManager::Preset);
    QPointer<Pxl::DeviceObject> object = mapped->dbDevice();
    object->removeFromDb();
    // The mapped device goes with its object, and its demand with it.
    QTRY_VERIFY(guard.isNull());
    QTRY_VERIFY(object.isNull());
    QCOMPARE(manager->demandCount(AbstractSyncManager::Preset), demanded - 1);
    // The rig held a single amplifier, so both lists must be empty whichever kind was removed.
    QVERIFY(m_rig->scenario->devicesModel()->amplifier2Objects().isEmpty());
    QVERIFY(m_rig->scenario->devicesModel()->amplifierObjects().isEmpty());
}

// Run by QtTest after the last test and also called by fetchStateTakeOver. Resetting empty
// pointers does nothing, so it may be called at any point, even before a rig exists.
void TestMappedDevices::cleanupTestCase()
{
    m_system = nullptr;
    m_speakerRig.reset();
    m_mapper.reset();
    m_host.reset();
    m_rig.reset();
}

// The moc include that follows is needed because classes with Q_OBJECT are declared in this source
// file.
HALCYRA_TEST_MAIN(TestMappedDevices)
#include "tst_mappeddevices.moc"
