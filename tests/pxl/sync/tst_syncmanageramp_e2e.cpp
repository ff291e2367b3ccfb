#include <QtTest>
#include <memory>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/linktiming.h"
#include "pxa/link/livecmd.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/core/metatypes.h"

#include "amp1rig.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/logcapture.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;

namespace {

constexpr quint32 syncManagerAmpEndToEndUid = 0x5A110A01;

// One attempt of a command in the late-answer test: long enough that an
// answer timed to land inside the last attempt still does when a busy
// machine holds the device's or the link's thread back for a while.
constexpr int lateAnswerAttemptMs = 100;

const TIAddr syncManagerAmpEndToEndBaseNameAddr{"device", "base", "name"};

// The payload of an active-preset answer or recall notification: flags (dirty,
// up, with banks, with a base), the preset, its base and their banks.
QByteArray activeRecord(const Index &idx, const Index &base, bool dirty = false)
{
    const quint8 flags = quint8((dirty ? 0x01 : 0) | (idx.up ? 0x02 : 0) | 0x04 | 0x08);
    QByteArray p;
    p.append('\0').append(char(flags)).append(char(idx.index)).append(char(base.index));
    p.append(char(idx.bank)).append(char(base.bank));
    return p;
}

// The user input 1 and a master gain record.
QByteArray settingsElement()
{
    return QByteArray::fromHex("01040100") + QByteArray::fromHex("030620030100");
}

// The payloads of the live command messages the emulated device took.
QList<QByteArray> liveMessages(const Emu::EmulatedDevice *device)
{
    return device->payloadsOfType(0x01, 16);
}

int countLines(const LogCapture &logs, const QString &line)
{
    return logs.lines().filter(QRegularExpression(QStringLiteral("^debug: ") + QRegularExpression::escape(line) + "$")).size();
}

} // namespace

// The first-generation amplifier's sync manager against the UDP device
// emulator: two stored presets ("Stage" at 0, "Hall" at 1), a user preset
// over "Stage" running.
class TestSyncManagerAmpEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectToEveryCategoryInStep();
    void deviceRecallReachesTheModel();
    void modelEditsReachTheDeviceInBatches();
    void deviceLiveChangeReachesTheModel();
    void faultsMidSyncAndRecovery_data();
    void faultsMidSyncAndRecovery();
    void deviceGoingSilentAndComingBack();
    void lateAnswersAfterResendsLeaveEveryCategoryInStep_data();
    void lateAnswersAfterResendsLeaveEveryCategoryInStep();
    void userPresetSubmissionOnTheWire();
    void settingsWrittenOnTheWire();

private:
    bool store(const Index &idx, const Pxa::DPreset &preset);
    bool waitCombined(AbstractSyncManager::LinkState state, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return manager->combinedSyncState() == state; }, ms);
    }
    // The standing demand of the device manager, then the running preset.
    bool connectAll();

    std::unique_ptr<Amp1Presets> presets;
    std::unique_ptr<Pxa::DPreset> stage;
    std::unique_ptr<Pxa::DPreset> hall;
    std::unique_ptr<Pxa::DPreset> evening;
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<SyncManagerAmp> manager;
};

void TestSyncManagerAmpEndToEnd::initTestCase()
{
    registerMetaTypes();
    presets = std::make_unique<Amp1Presets>();
    stage = presets->base(QStringLiteral("Stage"));
    stage->setChildCount(TIAddr{"device"}, QStringLiteral("input"), 4);
    stage->setChildCount(TIAddr{"device"}, QStringLiteral("output"), 4);
    hall = presets->base(QStringLiteral("Hall"));
    evening = presets->user(*stage, 0, QStringLiteral("Evening"));
}

bool TestSyncManagerAmpEndToEnd::store(const Index &idx, const Pxa::DPreset &preset)
{
    auto *request = new Pxa::SubmitPresetRequest(link->device, {presets->image(preset)}, idx);
    Outcome outcome;
    watch(request, outcome);
    request->send();
    return QTest::qWaitFor([&] { return outcome.finished + outcome.failed > 0; }, 5000) && outcome.finished == 1;
}

void TestSyncManagerAmpEndToEnd::init()
{
    Pxa::LinkTiming timing = Emu::EmulatedDeviceLink::quickTiming();
    if (QLatin1String(QTest::currentTestFunction()) == QLatin1String("lateAnswersAfterResendsLeaveEveryCategoryInStep")) {
        timing.v2AttemptTimeoutMs = lateAnswerAttemptMs;
        // Every answer is late: only silence for the real time counts as gone.
        timing.connectionTimeoutMs = Pxa::LinkTiming::defaults().connectionTimeoutMs;
    }
    link = std::make_unique<Emu::EmulatedDeviceLink>(syncManagerAmpEndToEndUid, timing);
    Emu::EmulatedDevice *emu = link->emulated;
    const Pxa::DeviceData data = ::device(Amp1Presets::DeviceType, "1.0.4.0");
    emu->setPresetStore(true);
    emu->setReadData(2, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)
                            + settingsElement());
    emu->setReadData(3, PresetListRig::namedListBlock({{Index(0, false, 0), QStringLiteral("Stage")},
                                                       {Index(1, false, 0), QStringLiteral("Hall")}},
                                                      std::nullopt));
    emu->setAnswerPayload(4, activeRecord(Index(255, false, 0), Index(0, false, 0), true));
    QVERIFY(link->start());
    auto *syncer = new Pxa::PresetListSyncerUserBase(link->device);
    link->device->init(data, presets->registry.binaryConverter(),
                       presets->registry.presetPreprocessorForDeviceType(Amp1Presets::DeviceType), 1,
                       {settingsElement()}, syncer);
    QVERIFY(store(Index(0, false, 0), *stage));
    QVERIFY(store(Index(1, false, 0), *hall));
    QVERIFY(store(Index(255, false, 0), *evening));
    live = presets->make(6501);
    manager = std::make_unique<SyncManagerAmp>(live.get(), link->device);
}

void TestSyncManagerAmpEndToEnd::cleanup()
{
    manager.reset();
    live.reset();
    link.reset();
}

bool TestSyncManagerAmpEndToEnd::connectAll()
{
    // As the device manager does for a device it found: the syncer reads the
    // list and the active preset, the standing demand follows.
    manager->presetListSyncer()->refreshAll();
    manager->addCategoryDemand({0, 1, 2, 5});
    if (!waitCombined(AbstractSyncManager::InSync)
        || !QTest::qWaitFor([&] { return bool(manager->presetListSyncer()->activeBaseIdx()); }, 5000))
        return false;
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    return waitCombined(AbstractSyncManager::InSync);
}

void TestSyncManagerAmpEndToEnd::connectToEveryCategoryInStep()
{
    QSignalSpy progress(manager.get(), &AbstractSyncManager::syncProgressed);
    QVERIFY(connectAll());
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
    QCOMPARE(live->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Evening"));
    QCOMPARE(live->value(syncManagerAmpEndToEndBaseNameAddr).toString(), QStringLiteral("Stage"));
    QCOMPARE(manager->userPresetContext()->basePreset()->value(TIAddr{"device", "name"}).toString(),
             QStringLiteral("Stage"));
    QCOMPARE(int(manager->userInput()), 1);
    QCOMPARE(manager->liveSyncer()->state(), LiveSyncer::Synced);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toDouble(), 1.0);
}

void TestSyncManagerAmpEndToEnd::deviceRecallReachesTheModel()
{
    QVERIFY(connectAll());
    QSignalSpy started(manager.get(), &AbstractSyncManager::presetSyncStarted);
    // Somebody recalls "Hall" at the device; it runs it unchanged.
    QVERIFY(store(Index(255, false, 0), *hall));
    link->emulated->setAnswerPayload(4, activeRecord(Index(1, false, 0), Index(1, false, 0)));
    link->emulated->sendNotification(0x04, activeRecord(Index(1, false, 0), Index(1, false, 0)));
    QTRY_COMPARE(started.count(), 1);
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    QCOMPARE(live->value(syncManagerAmpEndToEndBaseNameAddr).toString(), QStringLiteral("Hall"));
    QCOMPARE(live->value(TIAddr{"device", "base", "preset-idx"}).toInt(), 1);
    QCOMPARE(live->presetTypeId(), 6501);
}

void TestSyncManagerAmpEndToEnd::modelEditsReachTheDeviceInBatches()
{
    QVERIFY(connectAll());
    // Twelve edits of twelve values in one burst: one batch, sent as a
    // group of ten and a group of two.
    QList<TIAddr> edited;
    for (const char *list : {"input", "output"}) {
        for (int i = 0; i < live->childCount(TIAddr{"device"}, QString::fromLatin1(list)); ++i) {
            for (const char *tag : {"gain", "mute"}) {
                const TIAddr a = TIAddr{"device", list, i}.child(QString::fromLatin1(tag));
                if (live->exists(a) && edited.size() < 12)
                    edited.append(a);
            }
        }
    }
    QCOMPARE(edited.size(), 12);
    LogCapture logs;
    for (int i = 0; i < edited.size(); ++i) {
        const TIAddr &a = edited.at(i);
        if (a.lastTag() == QLatin1String("gain"))
            live->setValue(a, -1.0 - i);
        else
            live->setValue(a, !live->value(a).toBool());
    }
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    const int commands = edited.size();
    QCOMPARE(liveMessages(link->emulated).size(), commands);
    QCOMPARE(countLines(logs, QStringLiteral("Sending group of 10 cmds")), 1);
    QCOMPARE(countLines(logs, QStringLiteral("Sending group of 2 cmds")), 1);
    QCOMPARE(logs.lines().filter(QStringLiteral("Sending group of")).size(), 2);
    for (int i = 0; i < commands; ++i)
        QCOMPARE(liveMessages(link->emulated).at(i), Pxa::liveValueRecord(edited.at(i), *live, false).bytes);

    // An edit one interval later is a batch of its own.
    logs.clear();
    const TIAddr mute = edited.at(1);
    live->setValue(mute, !live->value(mute).toBool());
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    QCOMPARE(countLines(logs, QStringLiteral("Sending group of 1 cmds")), 1);
    QCOMPARE(liveMessages(link->emulated).size(), commands + 1);
    QCOMPARE(liveMessages(link->emulated).last(), Pxa::liveValueRecord(mute, *live, false).bytes);
}

void TestSyncManagerAmpEndToEnd::deviceLiveChangeReachesTheModel()
{
    QVERIFY(connectAll());
    const TIAddr mute{"device", "input", 0, "mute"};
    const bool before = live->value(mute).toBool();
    link->emulated->sendNotification(0x01, Pxa::binaryValueRecord(mute, before ? 0 : 1, false).bytes);
    QTRY_COMPARE(live->value(mute).toBool(), !before);
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // Not sent back.
    QTest::qWait(3 * Pxa::LinkTiming::current().liveBatchMs);
    QCOMPARE(liveMessages(link->emulated).size(), 0);
}

void TestSyncManagerAmpEndToEnd::faultsMidSyncAndRecovery_data()
{
    QTest::addColumn<int>("fault"); // 0 answers lost, 1 preset reads refused, 2 answers delayed
    QTest::addColumn<int>("expected");
    QTest::newRow("answers lost") << 0 << int(AbstractSyncManager::OutOfSync);
    QTest::newRow("preset reads refused") << 1 << int(AbstractSyncManager::OutOfSync);
    QTest::newRow("answers delayed") << 2 << int(AbstractSyncManager::InSync);
}

void TestSyncManagerAmpEndToEnd::faultsMidSyncAndRecovery()
{
    QFETCH(int, fault);
    QFETCH(int, expected);
    QVERIFY(connectAll());
    Emu::EmulatedDevice *emu = link->emulated;
    switch (fault) {
    case 0:
        emu->faults().dropOutgoing = 1.0;
        break;
    case 1:
        emu->setRefusedTypes({0x06}, 5);
        break;
    default:
        emu->faults().delayMs = 30;
        break;
    }
    int successes = 0;
    int failures = 0;
    manager->resync([&] { ++successes; }, [&] { ++failures; });
    QTRY_COMPARE_WITH_TIMEOUT(successes + failures, 1, 10000);
    QCOMPARE(successes, expected == int(AbstractSyncManager::InSync) ? 1 : 0);
    QCOMPARE(int(manager->categorySyncState(AbstractSyncManager::Preset)), expected);
    QVERIFY(!manager->isPresetSyncActive());

    // With the fault gone, resynchronising the demanded categories recovers.
    emu->faults() = Emu::Faults();
    emu->setRefusedTypes({}, 1);
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->combinedSyncState() == AbstractSyncManager::InSync),
                             10000);
    QCOMPARE(live->value(syncManagerAmpEndToEndBaseNameAddr).toString(), QStringLiteral("Stage"));
}

void TestSyncManagerAmpEndToEnd::lateAnswersAfterResendsLeaveEveryCategoryInStep_data()
{
    // Every packet of the device leaves this much later. A command is sent at
    // 0 and again after each attempt (three resends); it fails when the fourth
    // attempt ends. The last row's answer comes a tenth of an attempt after the
    // third resend, leaving most of the last attempt to a busy machine.
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("twice");
    const int a = lateAnswerAttemptMs;
    QTest::newRow("answers after the first resend") << a + a / 4 << false;
    QTest::newRow("answers after the second resend") << 2 * a + a / 4 << false;
    QTest::newRow("answers after the third resend") << 3 * a + a / 10 << false;
    QTest::newRow("after the first resend, resynchronised twice") << a + a / 4 << true;
    QTest::newRow("after the second resend, resynchronised twice") << 2 * a + a / 4 << true;
}

// A slow device answers each command after it was sent again, and then each
// copy: the first answer (a block transfer that starts late) is the one the
// transfer follows, the copies are left aside, and every category comes
// back in step with what the device holds, without a further request.
void TestSyncManagerAmpEndToEnd::lateAnswersAfterResendsLeaveEveryCategoryInStep()
{
    QFETCH(int, delayMs);
    QFETCH(bool, twice);
    QVERIFY(connectAll());
    link->emulated->faults().delayMs = delayMs;
    manager->resyncDemandedCategories(true);
    if (twice)
        manager->resyncDemandedCategories(true);
    const auto states = [this] {
        QStringList texts;
        for (int c : manager->syncCategories())
            texts << QStringLiteral("%1:%2").arg(c).arg(int(manager->categorySyncState(c)));
        return texts.join(QLatin1Char(' '));
    };
    QVERIFY2(QTest::qWaitFor([&] { return manager->combinedSyncState() == AbstractSyncManager::InSync; }, 60000),
             qPrintable(states()));
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
    const Pxa::PresetInfoList &list = manager->presetListSyncer()->presetList();
    QCOMPARE(list.count(0), 2);
    QCOMPARE(live->value(syncManagerAmpEndToEndBaseNameAddr).toString(), QStringLiteral("Stage"));
}

void TestSyncManagerAmpEndToEnd::deviceGoingSilentAndComingBack()
{
    QVERIFY(connectAll());
    link->emulated->faults().dropIncoming = 1.0;
    QVERIFY(waitCombined(AbstractSyncManager::OutOfSync));
    QTRY_COMPARE(manager->pulser()->state(), Pxa::ConnectionPulser::Stopped);
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::OutOfSync);

    link->emulated->faults().dropIncoming = 0.0;
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->combinedSyncState() == AbstractSyncManager::InSync),
                             10000);
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
}

void TestSyncManagerAmpEndToEnd::userPresetSubmissionOnTheWire()
{
    QVERIFY(connectAll());
    const int before = link->emulated->commands().size();
    // A user preset over "Hall" that does not carry its base preset yet.
    Pxa::AbstractRequest *request =
        manager->submitUserPreset(presets->user(*hall, 1, QStringLiteral("Night")).release(), true);
    Outcome outcome;
    watch(request, outcome);
    QTRY_COMPARE_WITH_TIMEOUT(outcome.finished + outcome.failed, 1, 10000);
    QCOMPARE(outcome.finished, 1);

    // First the base preset is read from its slot, then the user preset is
    // stored in the first free user-preset place.
    // Flags word at bytes 2-3: REQ bit 2, BLS bit 4, BLO bit 5.
    QList<QByteArray> reads;
    QList<QByteArray> writes;
    for (int i = before; i < link->emulated->commands().size(); ++i) {
        const QByteArray &c = link->emulated->commands().at(i);
        const quint16 flags = quint16(quint8(c.at(2)) | (quint8(c.at(3)) << 8));
        if (quint8(c.at(0)) != 0x06 || (flags & (1u << 5)))
            continue;
        if (flags & (1u << 2))
            reads.append(c.mid(12, 4));
        else if (flags & (1u << 4))
            writes.append(c.mid(16, 4));
    }
    QCOMPARE(reads, QList<QByteArray>{QByteArray::fromHex("00000100")});
    QCOMPARE(writes, QList<QByteArray>{QByteArray::fromHex("01000000")});
    std::unique_ptr<Pxa::DPreset> stored(
        presets->registry.binaryConverter()->presetFromBinary(link->emulated->writtenData(0x06)));
    QCOMPARE(stored->presetTypeId(), 6501);
    QCOMPARE(stored->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Night"));
    QCOMPARE(stored->value(TIAddr{"device", "base", "preset-idx"}).toInt(), 1);
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
}

void TestSyncManagerAmpEndToEnd::settingsWrittenOnTheWire()
{
    QVERIFY(connectAll());
    const int before = link->emulated->commands().size();
    manager->setUserInput(3);
    manager->setMasterGain(-10.0, false);
    QTRY_VERIFY(link->emulated->commands().size() >= before + 2);
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    QList<QByteArray> writes = link->emulated->payloadsOfType(0x02, 4);
    QVERIFY(writes.size() >= 2);
    const int raw = live->itemDescription(QStringLiteral("gain"))->binaryValueFromVariant(-10.0);
    QByteArray gain = QByteArray::fromHex("0306");
    gain.append(char(raw & 0xFF)).append(char((raw >> 8) & 0xFF)).append(2, '\0');
    QVERIFY(writes.contains(QByteArray::fromHex("010001040300")));
    QVERIFY(writes.contains(QByteArray::fromHex("0100") + gain));
}

HALCYRA_TEST_MAIN(TestSyncManagerAmpEndToEnd)
#include "tst_syncmanageramp_e2e.moc"
