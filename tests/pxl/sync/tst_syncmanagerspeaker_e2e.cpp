/*
 * Runs the speaker sync manager against an emulated device and compares the states it reports with
 * the traffic the emulator records. The setup picks one numeric parameter, and the two ends of its
 * range give two presets that can be told apart: the device starts with the lower value, and the
 * upper one stands for a later change on either side. Each test gets a new link, live preset and
 * manager from init(), demands categories and lets the event loop run until a state is reached.
 * The tests then change the emulator's data, refusals or losses and wait for the manager to
 * follow.
 */
#include <QtTest>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/syncmanagerspeaker.h"

#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/syncerrig.h"
#include "support/testmain.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;
using LinkState = AbstractSyncManager::LinkState;

namespace {

constexpr quint32 syncManagerSpeakerEndToEndUid = 0x5A110273;

// Counts the recorded commands that read the preset. Byte 0 holds the type and byte 2 the low flag
// bits, so a command starting 06 00 04 counts and one starting 06 00 00 does not. The size test
// comes first because at() must not be called past the end.
int syncManagerSpeakerEndToEndPresetReadsOnTheWire(const Emu::EmulatedDevice *device)
{
    int reads = 0;
    for (const QByteArray &m : device->commands()) {
        // Message type 6 with the REQ flag (bit 2 of the flags word).
        if (m.size() >= 4 && quint8(m.at(0)) == 0x06 && (quint8(m.at(2)) & 0x04))
            ++reads;
    }
    return reads;
}

// A single numeric parameter right below "device" other than the name.
TIAddr syncManagerSpeakerEndToEndSomeParameter(const Pxa::DPreset &preset)
{
    const Pxa::TreeItem *device = preset.deviceItem();
    for (const Pxa::TreeItem *item : device->children()) {
        const QString tag = item->xmlTag();
        const TIAddr address{"device", tag};
        // The address consists of tags alone, so a tag that occurs twice below the device would
        // not name one item. Items with children or without a binary form are no use either, as
        // the value has to travel inside an image.
        if (tag == QLatin1String("name") || !item->children().isEmpty() || device->childCount(tag) != 1
            || !item->hasBinaryForm())
            continue;
        // The range needs two different ends: a parameter whose limits are equal could not show
        // whether a new preset has arrived.
        const QPair<double, double> range = preset.valueRange(address);
        if (range.first < range.second)
            return address;
    }
    // An empty address means that no child qualified; initTestCase() fails on it.
    return TIAddr();
}

} // namespace

// The speaker sync manager over the real link against the UDP device
// emulator (protocol version 2).
class TestSyncManagerSpeakerEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectToEveryCategoryInStep();
    void recallOnTheDeviceReachesTheModel();
    void modelEditIsSubmittedToTheDevice();
    void refusedReadThenRecovery_data();
    void refusedReadThenRecovery();
    void deviceGoingSilentAndComingBack();

private:
    // Gives the device-side bytes of a preset that carries the given value at m_parameter.
    QByteArray imageWith(const QVariant &value) const;

    std::unique_ptr<DCRUniversal> m_registry;
    // Chosen once in initTestCase() and then shared by the tests, together with its range.
    TIAddr m_parameter;
    QPair<double, double> m_range;
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<SyncManagerSpeaker> manager;
};

// QtTest runs no test function when this one fails, so the tests can rely on a valid parameter and
// range.
void TestSyncManagerSpeakerEndToEnd::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    m_parameter = syncManagerSpeakerEndToEndSomeParameter(*preset);
    QVERIFY(!m_parameter.isEmpty());
    m_range = preset->valueRange(m_parameter);
}

// Starts from a newly created preset on each call and sets one value, so images made with the two
// ends of the range come from presets that differ in m_parameter alone.
QByteArray TestSyncManagerSpeakerEndToEnd::imageWith(const QVariant &value) const
{
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    preset->setValue(m_parameter, value);
    return m_registry->binaryConverter()->binaryFromPreset(*preset);
}

void TestSyncManagerSpeakerEndToEnd::init()
{
    // Every attempt waits, and the connection lasts, as long as a real
    // device is given: on a loaded machine a resent block request is answered
    // twice, and the late answers leave the transfer that follows out of
    // step; a stalled thread took the device for gone.
    link = std::make_unique<Emu::EmulatedDeviceLink>(syncManagerSpeakerEndToEndUid,
                                                     Emu::EmulatedDeviceLink::steadyTiming());
    // The emulator gets its data before the link starts, so that no read can come ahead of it.
    link->emulated->setReadData(0x03, QByteArray(4, '\0'));
    link->emulated->setReadData(0x06, imageWith(m_range.first));
    QVERIFY(link->start());
    // The same record goes into the emulator's answer and into the init() of the local device,
    // which keeps both sides describing one device.
    const Pxa::DeviceData data = ::device(273, "1.0.0.0", 3);
    link->emulated->setAnswerPayload(0x02,
                                     QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
    link->device->init(data, m_registry->binaryConverter(), m_registry->presetPreprocessorForDeviceType(273), 1, {},
                       new Pxa::PresetListSyncerUserBase(link->device));
    // The live preset has the same type, 252, as the image served by the emulator, so m_parameter
    // addresses the same value in both.
    live.reset(m_registry->createPreset(252));
    manager = std::make_unique<SyncManagerSpeaker>(live.get(), link->device);
}

void TestSyncManagerSpeakerEndToEnd::cleanup()
{
    // The manager is still null when init() stopped at its check of the link.
    if (manager)
        manager->stopPulsing();
    // The manager was given raw pointers to the live preset and to the link's device, so it has to
    // go before either of them.
    manager.reset();
    live.reset();
    link.reset();
}

void TestSyncManagerSpeakerEndToEnd::connectToEveryCategoryInStep()
{
    manager->addCategoryDemand({0, 1, 2, 4, 5});
    // Waits up to 30 seconds, as several categories have to be transferred; QTRY_COMPARE would
    // give up after 5.
    QVERIFY(QTest::qWaitFor([&] { return manager->combinedSyncState() == AbstractSyncManager::InSync; }, 30000));
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::InSync);
    // The lower end was set only in the emulator's image, so finding it here ties the live preset
    // to what was read.
    QCOMPARE(live->value(m_parameter).toDouble(), m_range.first);
}

void TestSyncManagerSpeakerEndToEnd::recallOnTheDeviceReachesTheModel()
{
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // The first synchronisation has already read the preset, so the test counts from here instead
    // of from zero.
    const int reads = syncManagerSpeakerEndToEndPresetReadsOnTheWire(link->emulated);
    // The device runs another preset and says so.
    link->emulated->setReadData(0x06, imageWith(m_range.second));
    // Sent after the new image is in place, because the notification is what triggers the read.
    link->emulated->sendNotification(0x04, SyncerRig::activeRecord(Index(2, false, 0), Index(2, false, 0), false));
    // The read is awaited before the state. The category is still InSync from before, so waiting
    // for the state alone could succeed before anything has happened.
    QTRY_COMPARE(syncManagerSpeakerEndToEndPresetReadsOnTheWire(link->emulated), reads + 1);
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(live->value(m_parameter).toDouble(), m_range.second);
}

void TestSyncManagerSpeakerEndToEnd::modelEditIsSubmittedToTheDevice()
{
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    live->setValue(m_parameter, m_range.second);
    // Checked without waiting: the edit has to change the state within setValue(), before the
    // event loop runs again.
    QCOMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    QVERIFY(manager->submitLivePreset());
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // The expected bytes are converted from the live preset itself, so the whole written image is
    // compared and not just the edited value.
    QCOMPARE(link->emulated->writtenData(0x06), m_registry->binaryConverter()->binaryFromPreset(*live));
}

void TestSyncManagerSpeakerEndToEnd::refusedReadThenRecovery_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<LinkState>("state");
    // The refusal code decides the state: 2 makes the category Unreadable, while 3 leaves it
    // OutOfSync. Both have to recover once the refusals end.
    QTest::newRow("unknown resource") << 2 << AbstractSyncManager::Unreadable;
    QTest::newRow("busy") << 3 << AbstractSyncManager::OutOfSync;
}

void TestSyncManagerSpeakerEndToEnd::refusedReadThenRecovery()
{
    QFETCH(int, code);
    QFETCH(LinkState, state);
    // Set before the demand, so that the very first read is refused.
    link->emulated->setRefusedTypes({0x06}, code);
    manager->addCategoryDemand({AbstractSyncManager::Preset});
    QTRY_COMPARE(manager->categorySyncState(AbstractSyncManager::Preset), state);
    link->emulated->setRefusedTypes({}, 0);
    // The comma expression asks for a new synchronisation on each poll and then tests the state,
    // so an attempt that comes to nothing is followed by another. The extra parentheses keep the
    // macro from taking the comma as an argument separator.
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->categorySyncState(AbstractSyncManager::Preset)
                                  == AbstractSyncManager::InSync),
                             10000);
}

void TestSyncManagerSpeakerEndToEnd::deviceGoingSilentAndComingBack()
{
    manager->addCategoryDemand({0, 1, 2, 4, 5});
    QVERIFY(QTest::qWaitFor([&] { return manager->combinedSyncState() == AbstractSyncManager::InSync; }, 30000));
    // Set only after everything is in sync, so the change of state below comes from the silence
    // and not from an unfinished first transfer.
    link->emulated->faults().dropIncoming = 1.0;
    QVERIFY(QTest::qWaitFor([&] { return manager->combinedSyncState() == AbstractSyncManager::OutOfSync; }, 30000));
    // Losing the device also has to stop the periodic pulse, so the way back goes through the
    // explicit resync calls below.
    QVERIFY(!manager->pulser()->isTimerRunning());
    link->emulated->faults().dropIncoming = 0.0;
    QTRY_VERIFY_WITH_TIMEOUT((manager->resyncDemandedCategories(false),
                              manager->combinedSyncState() == AbstractSyncManager::InSync),
                             15000);
}

HALCYRA_TEST_MAIN(TestSyncManagerSpeakerEndToEnd)
#include "tst_syncmanagerspeaker_e2e.moc"
