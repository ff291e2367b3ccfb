/*
 * Drives a SyncManagerAmp2 through connecting, live edits, changes made at the device, faults,
 * silence, submission of a whole preset and a take-over. init() loads an emulated device with a
 * preset image and canned answers, then builds a fresh model and a manager that holds raw pointers
 * to that model and to the link's device. The tests work from both ends: they edit the model, or
 * send notifications and set faults at the emulator, then check the category states, the model's
 * values and the messages the emulator took. Waiting is done by polling with the event loop
 * running, while checks made straight after a call pin down what must happen at once.
 */
#include <QtTest>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/userpresets/liverecords.h"

#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/logcapture.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;
using LinkState = AbstractSyncManager::LinkState;

namespace {

constexpr quint32 syncManagerAmp2EndToEndUid = 0x5A110176;
// initTestCase() sets this gain to -5.5 in the image the emulator serves, so finding -5.5 in the
// model shows that the device's preset was read into it.
const TIAddr syncManagerAmp2EndToEndGainOfInput0{"device", "input", 0, "gain"};

// The payloads of the live command messages the emulated device took.
QList<QByteArray> syncManagerAmp2EndToEndLiveMessagesOnTheWire(const Emu::EmulatedDevice *device)
{
    return device->payloadsOfType(0x01, 16);
}

// Counts over the whole life of the emulated device, so a test that wants the reads of one step
// takes the count beforehand and compares with that plus one. The size check comes first because
// bytes 0 and 2 are then read without a further check.
int presetReadsOnTheWire(const Emu::EmulatedDevice *device)
{
    int reads = 0;
    for (const QByteArray &m : device->commands()) {
        // Message type 6 with the REQ flag (bit 2 of the flags word).
        if (m.size() >= 4 && quint8(m.at(0)) == 0x06 && (quint8(m.at(2)) & 0x04))
            ++reads;
    }
    return reads;
}

// Reads the group sizes back from the debug log, in the order of sending. The pattern is anchored
// at both ends, so a change to the wording of that log message leaves the list empty and fails the
// tests that use it.
QList<int> syncManagerAmp2EndToEndGroupSizes(const LogCapture &log)
{
    static const QRegularExpression line(QStringLiteral("^debug: Sending group of (\\d+) cmds$"));
    QList<int> sizes;
    for (const QString &l : log.lines()) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            sizes.append(m.captured(1).toInt());
    }
    return sizes;
}

} // namespace

// The second-generation amplifier's sync manager over the real link against
// the UDP device emulator (protocol version 2).
class TestSyncManagerAmp2EndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectToEveryCategoryInStep();
    void liveEditsLeaveTenToAGroupOncePerBatch();
    void deviceChangesReachTheModel();
    void faultsDuringAPresetRead_data();
    void faultsDuringAPresetRead();
    void deviceGoingSilentAndComingBack();
    void submittedModelBecomesTheRunningPreset();
    void refusalThenTakeOver();

private:
    // Keeps the event loop running while it polls, which the link needs to make progress. On a
    // timeout it returns false and reports nothing itself, so wrap the call in QVERIFY.
    bool waitCombined(LinkState state, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return manager->combinedSyncState() == state; }, ms);
    }

    // Declared so that destruction in reverse order is right as well: the manager goes before the
    // model and the link it points to, and the registry that made the presets goes last.
    std::unique_ptr<DCRUniversal> m_registry;
    QByteArray m_image;
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<SyncManagerAmp2> manager;
};

void TestSyncManagerAmp2EndToEnd::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    std::unique_ptr<Pxa::DPreset> running = createDefaultAmp2GlobalPreset(*m_registry);
    // Changed before the image is made, since m_image is a snapshot that init() serves again for
    // each test.
    running->setValue(syncManagerAmp2EndToEndGainOfInput0, -5.5);
    m_image = m_registry->binaryConverter()->binaryFromPreset(*running);
}

void TestSyncManagerAmp2EndToEnd::init()
{
    // A new link with a new emulated device for each test: recorded commands, faults and refusals
    // do not carry over, which lets tests compare message counts with absolute numbers.
    link = std::make_unique<Emu::EmulatedDeviceLink>(syncManagerAmp2EndToEndUid);
    // Empty preset and crossover lists, and the preset the amplifier runs.
    link->emulated->setReadData(0x03, QByteArray(4, '\0'));
    link->emulated->setReadData(0x06, m_image);
    QVERIFY(link->start());
    const Pxa::DeviceData data = ::device(176, "1.2.0.0");
    // The emulator's answer carries the same device entry that the device object is initialised
    // with below, behind two zero bytes, so both ends describe one device.
    link->emulated->setAnswerPayload(0x02,
                                     QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
    link->device->init(data, m_registry->binaryConverter(), m_registry->presetPreprocessorForDeviceType(176), 1, {},
                       new Pxa::PresetListSyncerAmp2(link->device));
    live.reset(m_registry->createPreset(4001));
    manager = std::make_unique<SyncManagerAmp2>(live.get(), link->device, m_registry->modelLimits());
}

void TestSyncManagerAmp2EndToEnd::cleanup()
{
    // init() can return early at its QVERIFY, before a manager exists, hence the check.
    if (manager)
        manager->stopPulsing();
    // The manager holds raw pointers to the live preset and to the link's device, so it has to go
    // before both.
    manager.reset();
    live.reset();
    link.reset();
}

void TestSyncManagerAmp2EndToEnd::connectToEveryCategoryInStep()
{
    manager->addCategoryDemand({0, 1, 2, 3, 4, 5});
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
    QCOMPARE(live->value(syncManagerAmp2EndToEndGainOfInput0).toDouble(), -5.5);
    QCOMPARE(manager->liveSyncer()->state(), LiveSyncer::Synced);
    // One read has to serve the whole connection; a category that triggered a second preset read
    // would fail here.
    QCOMPARE(presetReadsOnTheWire(link->emulated), 1);
}

void TestSyncManagerAmp2EndToEnd::liveEditsLeaveTenToAGroupOncePerBatch()
{
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);

    // Created after the connection is in step, so that the log holds just the groups sent for the
    // edits below.
    LogCapture log;
    // Twelve edits in one burst: one batch, two groups.
    const char *tags[] = {"gain", "mute", "solo"};
    QList<TIAddr> edited;
    // i % 4 picks the input and i / 4 the tag, which gives twelve different addresses: i = 6 is
    // "mute" of input 2, i = 9 is "solo" of input 1. The gains run from -1 to -4 and the switches
    // are inverted. The loop does not return to the event loop, so the edits fall into one batch.
    for (int i = 0; i < 12; ++i) {
        const TIAddr a = TIAddr{"device", "input", i % 4}.child(QString::fromLatin1(tags[i / 4]));
        live->setValue(a, i < 4 ? QVariant(-1.0 - i) : QVariant(!live->value(a).toBool()));
        edited.append(a);
    }
    // Checked without waiting: the edits themselves must put the category into Syncing, otherwise
    // the wait for InSync below could pass before anything was sent.
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(syncManagerAmp2EndToEndGroupSizes(log), (QList<int>{10, 2}));
    QList<QByteArray> sent = syncManagerAmp2EndToEndLiveMessagesOnTheWire(link->emulated);
    QCOMPARE(sent.size(), 12);
    // Position i on the wire must be edit i, so splitting the batch into groups may not reorder
    // it. The expected bytes are built from the model's present values.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(sent.at(i), Pxa::liveValueRecord(edited.at(i), *live, false).bytes);

    // A later edit is a batch of its own.
    live->setValue(syncManagerAmp2EndToEndGainOfInput0, -20.0);
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // The log was not cleared, so the new group of one follows the earlier 10 and 2.
    QCOMPARE(syncManagerAmp2EndToEndGroupSizes(log), (QList<int>{10, 2, 1}));
    sent = syncManagerAmp2EndToEndLiveMessagesOnTheWire(link->emulated);
    QCOMPARE(sent.size(), 13);
    QCOMPARE(sent.last(), Pxa::liveValueRecord(syncManagerAmp2EndToEndGainOfInput0, *live, false).bytes);
}

void TestSyncManagerAmp2EndToEnd::deviceChangesReachTheModel()
{
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);

    // A value changed on the device reaches the model and is not sent back.
    const TIAddr mute{"device", "input", 1, "mute"};
    const bool before = live->value(mute).toBool();
    link->emulated->sendNotification(0x01, Pxa::binaryValueRecord(mute, before ? 0 : 1, false).bytes);
    QTRY_COMPARE(live->value(mute).toBool(), !before);
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(syncManagerAmp2EndToEndLiveMessagesOnTheWire(link->emulated).size(), 0);

    // The device asks for its preset to be read again: the manager reads it.
    const int reads = presetReadsOnTheWire(link->emulated);
    link->emulated->sendNotification(
        0x01, Pxa::binaryValueRecord(TIAddr{"device", "input", 1, "eq", 0}, 2, false).bytes);
    // The read count is awaited before the state, because the category may still show InSync from
    // before the notification.
    QTRY_COMPARE(presetReadsOnTheWire(link->emulated), reads + 1);
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // The notification changed the model but not the image the emulator serves, so reading the
    // preset again brings back the earlier mute.
    QCOMPARE(live->value(mute).toBool(), before); // as the device holds it
}

// The two refusals end differently: an unknown resource leaves the category Unreadable, while a
// busy device leaves it OutOfSync, as lost answers do. A wait request merely delays the read,
// which still succeeds.
void TestSyncManagerAmp2EndToEnd::faultsDuringAPresetRead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<LinkState>("state");
    QTest::newRow("answers lost") << "lost" << AbstractSyncManager::OutOfSync;
    QTest::newRow("refused, unknown resource") << "unknown" << AbstractSyncManager::Unreadable;
    QTest::newRow("refused, busy") << "busy" << AbstractSyncManager::OutOfSync;
    QTest::newRow("delayed by a wait request") << "wait" << AbstractSyncManager::InSync;
}

void TestSyncManagerAmp2EndToEnd::faultsDuringAPresetRead()
{
    QFETCH(QString, fault);
    QFETCH(LinkState, state);
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);

    // A reference to the emulator's own settings, so assigning a default Faults to it further down
    // clears the fault in the device.
    Emu::Faults &faults = link->emulated->faults();
    if (fault == QLatin1String("lost"))
        faults.dropOutgoing = 1.0;
    else if (fault == QLatin1String("unknown"))
        link->emulated->setRefusedTypes({0x06}, 2);
    else if (fault == QLatin1String("busy"))
        link->emulated->setRefusedTypes({0x06}, 3);
    else {
        faults.waitCount = 1;
        faults.waitUnits = 3;
        faults.waitAnswerDelayMs = 20;
    }
    int successes = 0;
    int failures = 0;
    manager->resync([&] { ++successes; }, [&] { ++failures; });
    // Exactly one of the two callbacks must run, and once. If both had run by the first look, the
    // sum would be 2 and the comparison would time out.
    QTRY_COMPARE_WITH_TIMEOUT(successes + failures, 1, 10000);
    QCOMPARE(successes, state == AbstractSyncManager::InSync ? 1 : 0);
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), state);
    QVERIFY(!manager->isResyncing());

    // With the fault gone a resynchronisation recovers.
    faults = Emu::Faults();
    link->emulated->setRefusedTypes({}, 0);
    // The comma expression asks for a resynchronisation at each poll and then tests the state, so
    // one attempt that still fails does not decide the outcome. The outer parentheses keep the
    // comma from splitting the macro's arguments.
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->categorySyncState(AbstractSyncManager::Preset)
                                  == AbstractSyncManager::InSync),
                             10000);
    QCOMPARE(live->value(syncManagerAmp2EndToEndGainOfInput0).toDouble(), -5.5);
}

void TestSyncManagerAmp2EndToEnd::deviceGoingSilentAndComingBack()
{
    manager->addCategoryDemand({0, 1, 2, 3, 4, 5});
    QVERIFY(waitCombined(AbstractSyncManager::InSync));

    // Now the device hears nothing, so the keep-alive gets no answers; the manager has to notice
    // this by itself, as the test makes no request.
    link->emulated->faults().dropIncoming = 1.0;
    QVERIFY(waitCombined(AbstractSyncManager::OutOfSync));
    QCOMPARE(manager->pulser()->state(), Pxa::ConnectionPulser::Stopped);
    QVERIFY(!manager->pulser()->isTimerRunning());
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);

    link->emulated->faults().dropIncoming = 0.0;
    // The pulser has stopped by now, so the test itself asks for the resynchronisation, again at
    // each poll until one succeeds.
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->combinedSyncState() == AbstractSyncManager::InSync),
                             15000);
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
}

void TestSyncManagerAmp2EndToEnd::submittedModelBecomesTheRunningPreset()
{
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // An edit that the device cannot take while running: the model is out
    // of step until it is submitted as a whole.
    live->setValue(TIAddr{"device", "analog-gain"}, 3.0);
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    QVERIFY(manager->submitLivePreset());
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // Compares the complete image the device was sent with the model, so the analog gain edit must
    // be part of it.
    QCOMPARE(link->emulated->writtenData(0x06), m_registry->binaryConverter()->binaryFromPreset(*live));
}

void TestSyncManagerAmp2EndToEnd::refusalThenTakeOver()
{
    // Another controller holds the connection: the first pulse is refused,
    // the keep-alive stops with a closing pulse, and every category is out
    // of step until the user takes over.
    link->emulated->setRefusedTypes({0x09}, 3);
    manager->addCategoryDemand({0, 1, 2, 3, 4, 5});
    QTRY_COMPARE(manager->pulser()->state(), Pxa::ConnectionPulser::Stopped);
    // Two pulses in total, the refused one and the closing one; the take-over check below relies
    // on this count.
    QTRY_COMPARE(link->emulated->payloadsOfType(0x09, 5).size(), 2);
    QCOMPARE(manager->combinedSyncState(), AbstractSyncManager::OutOfSync);
    // Lifted before the take-over, whose own pulse would otherwise be refused too.
    link->emulated->setRefusedTypes({}, 0);

    manager->takeOverAndResync();
    QVERIFY(waitCombined(AbstractSyncManager::InSync));
    const QList<QByteArray> pulses = link->emulated->payloadsOfType(0x09, 5);
    // Guards the index below: pulses 0 and 1 belong to the refused attempt, so the pulse at 2 is
    // the first one sent by the take-over.
    QVERIFY(pulses.size() > 2);
    QCOMPARE(int(pulses.at(2).at(1)), 1); // the take-over pulse
    QCOMPARE(live->value(syncManagerAmp2EndToEndGainOfInput0).toDouble(), -5.5);
}

HALCYRA_TEST_MAIN(TestSyncManagerAmp2EndToEnd)
#include "tst_syncmanageramp2_e2e.moc"
