/*
 * Checks how the loudspeaker's sync manager turns model edits, requests and device answers into
 * link states. A test calls the manager or emits a device signal, reads the names of newly queued
 * requests with fresh(), answers or rejects them by hand and compares the category's state. The
 * rigs share one registry, which creates presets and converts them to bytes. Since fresh() gives
 * only what came since its last call, tests also call it just to put earlier requests aside. The
 * last test runs the manager against a simulated device that answers by itself.
 */
#include <QtTest>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/identity/identityerrors.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanagerspeaker.h"

#include "support/devicedatafixture.h"
#include "support/linktimingguard.h"
#include "support/syncerrig.h"
#include "support/testmain.h"

#include "teardownrig.h"

using namespace Pxl;
using Pxa::TIAddr;
using Index = Pxa::PresetInfoList::Index;
using LinkState = AbstractSyncManager::LinkState;

namespace {

const TIAddr nameOfDevice{"device", "name"};

// The first single numeric parameter right below "device" other than the
// name: an edit of the model.
TIAddr someParameter(const Pxa::DPreset &preset)
{
    const Pxa::TreeItem *device = preset.deviceItem();
    for (const Pxa::TreeItem *item : device->children()) {
        const QString tag = item->xmlTag();
        const TIAddr address{"device", tag};
        // The name is skipped because editing it leaves the preset in step. An item with children
        // is no single parameter, and a tag occurring twice would make the address ambiguous.
        if (tag == QLatin1String("name") || !item->children().isEmpty() || device->childCount(tag) != 1
            || !item->hasBinaryForm())
            continue;
        // The two ends must differ, since otherValue() switches between them; a parameter with the
        // range 0 to 0 would have no other value.
        const QPair<double, double> range = preset.valueRange(address);
        if (range.first < range.second)
            return address;
    }
    // Empty when nothing fits, so callers verify the address before they edit.
    return TIAddr();
}

// Another value of the parameter within its range.
QVariant otherValue(const Pxa::DPreset &preset, const TIAddr &address)
{
    // Gives the lower end unless the value is already there, then the upper one. With a range of
    // -10 to 10, 3 becomes -10 and -10 becomes 10, so the result differs from the current value as
    // long as the ends do.
    const QPair<double, double> range = preset.valueRange(address);
    return preset.value(address).toDouble() == range.first ? range.second : range.first;
}

} // namespace

// An active loudspeaker (device type 273) over a communicator without wire,
// whose answers the test gives by hand, and its sync manager.
struct SpeakerRig : SyncerRig
{
    // Handed to init() whenever data is set, so the device keeps the same syncer across changes of
    // its data.
    Pxa::PresetListSyncerUserBase *syncer = new Pxa::PresetListSyncerUserBase(&device);
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<SyncManagerSpeaker> manager;
    DCRUniversal &registry;

    // The leading :: picks the free function that builds device data, because inside the struct
    // the plain name means the member. Its last argument shows up as the vendor in the manager's
    // identity.
    explicit SpeakerRig(DCRUniversal &r, const Pxa::DeviceData &data = ::device(273, "1.0.0.0", 3))
        : registry(r)
    {
        // The device has its data before the manager is built on it, so the manager starts with a
        // speaker of type 273.
        setData(data);
        live.reset(registry.createPreset(252));
        manager = std::make_unique<SyncManagerSpeaker>(live.get(), &device);
    }
    ~SpeakerRig()
    {
        // The manager goes first because it was given plain pointers to the model and the device.
        // The device comes from the base and outlives this body.
        manager.reset();
        live.reset();
    }

    void setData(const Pxa::DeviceData &data)
    {
        // May be called again on a running rig: tests change the device's data this way and then
        // emit deviceDataChanged() themselves.
        device.init(data, registry.binaryConverter(), registry.presetPreprocessorForDeviceType(273), 1, {}, syncer);
    }
    LinkState state(int category) const { return manager->categorySyncState(category); }
    void answerRead(int presetType = 252)
    {
        // Answers with the bytes of a newly created preset. A type other than 252 gives a readable
        // answer that does not fit the model.
        std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(presetType));
        answer(QStringLiteral("read"), QByteArray(), registry.binaryConverter()->binaryFromPreset(*preset));
    }
};

class TestSyncManagerSpeaker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void presetReadEndsInTheStateOfItsOutcome_data();
    void presetReadEndsInTheStateOfItsOutcome();
    void editsOtherThanTheNameLeaveThePresetOutOfStep();
    void submittedModelIsInStep();
    void userInputEntry_data();
    void userInputEntry();
    void userInputGoesOutAsDeviceDataBytes();
    void deviceDataSettlesWhenNoWriteRuns();
    void identityChangeReadsThePresetListOnce();
    void illegalNameThrowsBeforeAnyRequest();
    void storedPresetIsRecalledWithoutCountingAsAnother();
    void vanishingDeviceEndsEveryRequest();
    void destroyedManagerLeavesNoRequestBehind_data();
    void destroyedManagerLeavesNoRequestBehind();
    void demoSpeakerComesInStepAndTakesTheModel();

private:
    // Created once in initTestCase() and shared by the tests. Each rig keeps a reference to it, so
    // it has to outlive them.
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestSyncManagerSpeaker::initTestCase()
{
    registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestSyncManagerSpeaker::presetReadEndsInTheStateOfItsOutcome_data()
{
    QTest::addColumn<int>("presetType"); // 0: refused with the code
    QTest::addColumn<int>("code");
    QTest::addColumn<LinkState>("state");
    QTest::newRow("speaker preset") << 252 << 0 << AbstractSyncManager::InSync;
    QTest::newRow("preset of another type") << 6500 << 0 << AbstractSyncManager::Unreadable;
    // Refusals are told apart by their code: 2 ends in Unreadable, like a preset of the wrong
    // type, while 3 leaves the category OutOfSync.
    QTest::newRow("unknown resource") << 0 << 2 << AbstractSyncManager::Unreadable;
    QTest::newRow("busy") << 0 << 3 << AbstractSyncManager::OutOfSync;
}

void TestSyncManagerSpeaker::presetReadEndsInTheStateOfItsOutcome()
{
    QFETCH(int, presetType);
    QFETCH(int, code);
    QFETCH(LinkState, state);
    SpeakerRig rig(*m_registry);
    QSignalSpy started(rig.manager.get(), &AbstractSyncManager::presetSyncStarted);
    int successes = 0;
    int failures = 0;
    // Counting both callbacks lets the sum below show that exactly one of them runs, whatever the
    // outcome.
    rig.manager->resync([&] { ++successes; }, [&] { ++failures; });
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("read")});
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    // The state is already Syncing, yet a read has not emitted presetSyncStarted().
    QCOMPARE(started.size(), 0);
    if (presetType)
        rig.answerRead(presetType);
    else
        rig.reject(QStringLiteral("read"), quint16(code));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), state);
    QCOMPARE(successes, state == AbstractSyncManager::InSync ? 1 : 0);
    QCOMPARE(successes + failures, 1);

    // A later read recovers.
    rig.manager->resync({}, {});
    // Neither Unreadable nor OutOfSync is final: one good answer brings the category back in step.
    // Empty callbacks are accepted.
    rig.answerRead();
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
}

void TestSyncManagerSpeaker::editsOtherThanTheNameLeaveThePresetOutOfStep()
{
    SpeakerRig rig(*m_registry);
    rig.manager->resync({}, {});
    rig.answerRead();
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // Puts the read aside, so that the empty list at the end covers the two edits alone.
    rig.fresh();
    rig.live->setValue(nameOfDevice, QStringLiteral("Renamed"));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    const TIAddr parameter = someParameter(*rig.live);
    QVERIFY(!parameter.isEmpty());
    // An ordinary parameter makes the model differ from the speaker, and the state follows within
    // the setValue() call, without any answer from the device.
    rig.live->setValue(parameter, otherValue(*rig.live, parameter));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    // Nothing is sent while the speaker runs.
    QCOMPARE(rig.fresh(), QStringList());
}

void TestSyncManagerSpeaker::submittedModelIsInStep()
{
    SpeakerRig rig(*m_registry);
    rig.manager->submitLivePreset();
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::Syncing);
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("submit")});
    rig.answer(QStringLiteral("submit"));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);

    // This submit starts from InSync. Its refusal must not bring that state back, so the category
    // ends OutOfSync.
    rig.manager->submitLivePreset();
    rig.reject(QStringLiteral("submit"), 3);
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerSpeaker::userInputEntry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept");
    // There are eight slots, so of ten entries the last two are dropped.
    QTest::newRow("ten entries") << 10 << 8;
    QTest::newRow("three entries") << 3 << 3;
    QTest::newRow("none") << 0 << 0;
}

void TestSyncManagerSpeaker::userInputEntry()
{
    QFETCH(int, count);
    QFETCH(int, kept);
    QVector<QByteArray> entries;
    // Each entry has its own fill byte, 0x10 for the first and 0x11 for the second, so a swapped
    // or shifted slot would show.
    for (int i = 0; i < count; ++i)
        entries.append(QByteArray(8, char(0x10 + i)));
    // Type 8, length 66, then eight slots of eight bytes.
    QByteArray expected = QByteArray::fromHex("0842");
    // The length byte 0x42 is 66 = 2 + 8 * 8: it includes the type and length bytes and does not
    // depend on the number of entries. With three entries, slots 3 to 7 are zero.
    for (int i = 0; i < 8; ++i)
        expected += i < kept ? QByteArray(8, char(0x10 + i)) : QByteArray(8, '\0');
    QCOMPARE(SyncManagerSpeaker::userInputEntry(entries), expected);
}

void TestSyncManagerSpeaker::userInputGoesOutAsDeviceDataBytes()
{
    SpeakerRig rig(*m_registry);
    const QVector<QByteArray> entries{QByteArray::fromHex("0102030405060708")};
    QVERIFY(rig.manager->setUserInputEntries(entries));
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("type2")});
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);
    // The bytes 01 00 come before the 66-byte entry, which makes a payload of 68 bytes.
    QCOMPARE(rig.last(QStringLiteral("type2")).header->payload(),
             QByteArray::fromHex("0100") + SyncManagerSpeaker::userInputEntry(entries));
    // Registered first, because the rejection itself logs the message.
    QTest::ignoreMessage(QtDebugMsg, "submitUserInput failed: Request rejected by device.");
    rig.reject(QStringLiteral("type2"), 3);
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::OutOfSync);
}

void TestSyncManagerSpeaker::deviceDataSettlesWhenNoWriteRuns()
{
    SpeakerRig rig(*m_registry);
    rig.manager->submitDeviceName(QStringLiteral("Left"));
    rig.manager->setUserInputEntries({QByteArray(8, '\1')});
    rig.fresh();
    // Calling fresh() leaves the queue itself alone, so both writes are still there, in the order
    // of the calls.
    QCOMPARE(rig.comm.queued.size(), 2);
    // Both commands are copied before one is answered, since an answer can make the device queue
    // more and a reference into the list might then dangle.
    const Pxa::DeviceCommand name = rig.comm.queued.at(0);
    const Pxa::DeviceCommand input = rig.comm.queued.at(1);
    rig.comm.answer(name);
    SyncerRig::settle();
    // The device reads its data back after the write; the user input still runs.
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::Syncing);
    // The category stands for both writes, so it settles with the last of them and not with the
    // first.
    rig.comm.answer(input);
    SyncerRig::settle();
    QCOMPARE(rig.state(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
}

void TestSyncManagerSpeaker::identityChangeReadsThePresetListOnce()
{
    SpeakerRig rig(*m_registry);
    rig.fresh();
    // Only the name changes: the identity stays, no list is read.
    Pxa::DeviceData renamed = rig.device.deviceData();
    renamed.setName(QStringLiteral("Other name"));
    rig.setData(renamed);
    emit rig.device.deviceDataChanged(&rig.device);
    QCOMPARE(rig.fresh(), QStringList());

    // Another vendor: the list is read again ...
    rig.setData(::device(273, "1.0.0.0", 4));
    // The vendor is now 4 instead of 3. That changes the identity, unlike the new name above, and
    // so starts the list read.
    emit rig.device.deviceDataChanged(&rig.device);
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("list")});
    QCOMPARE(rig.manager->identity().vendor, quint8(4));
    QCOMPARE(rig.state(AbstractSyncManager::PresetList), AbstractSyncManager::Syncing);
    // ... once: a read not sent yet brings the newest list.
    rig.setData(::device(273, "1.0.0.0", 5));
    emit rig.device.deviceDataChanged(&rig.device);
    // The vendor changed again while the list read was still unanswered. That one request serves
    // both changes, and its single answer settles the category.
    QCOMPARE(rig.fresh(), QStringList());
    rig.answer(QStringLiteral("list"), QByteArray(), SyncerRig::listBlock({Index(0, false, 0)}));
    QCOMPARE(rig.state(AbstractSyncManager::PresetList), AbstractSyncManager::InSync);
}

void TestSyncManagerSpeaker::illegalNameThrowsBeforeAnyRequest()
{
    SpeakerRig rig(*m_registry);
    // The name contains a euro sign. The exception leaves the call before a command is queued, so
    // a caller that catches it has nothing to cancel.
    QVERIFY_EXCEPTION_THROWN(rig.manager->submitDeviceName(QStringLiteral("Stage \u20ac")), Pxa::IllegalDeviceName);
    QCOMPARE(rig.fresh(), QStringList());
}

void TestSyncManagerSpeaker::storedPresetIsRecalledWithoutCountingAsAnother()
{
    SpeakerRig rig(*m_registry);
    // The demand itself starts the read that is answered next; no resync() is needed.
    rig.manager->addCategoryDemand({AbstractSyncManager::Preset});
    rig.answerRead();
    rig.fresh();
    QVERIFY(rig.manager->saveAsUserPreset(QStringLiteral("Stored")));
    // Saving writes the new name into the model. As an edit of the name it leaves Preset in step,
    // while PresetList is Syncing until the device has answered.
    QCOMPARE(rig.live->value(nameOfDevice).toString(), QStringLiteral("Stored"));
    QCOMPARE(rig.state(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(rig.state(AbstractSyncManager::PresetList), AbstractSyncManager::Syncing);
    QCOMPARE(rig.fresh(), QStringList{QStringLiteral("submit")});
    rig.answer(QStringLiteral("submit"));
    const QStringList next = rig.fresh();
    // Looks for single names because other requests may be queued along with the recall. A read
    // here would mean that the manager took its own stored preset for a different one.
    QVERIFY2(next.contains(QStringLiteral("recall")) && !next.contains(QStringLiteral("read")),
             qPrintable(next.join(u',')));
    QVERIFY(!rig.manager->isAwaitingRecall());
}

void TestSyncManagerSpeaker::vanishingDeviceEndsEveryRequest()
{
    auto rig = std::make_unique<SpeakerRig>(*m_registry);
    int failures = 0;
    rig->manager->resync({}, [&] { ++failures; });
    rig->manager->setUserInputEntries({QByteArray(8, '\1')});
    // With this, three requests are open when the device goes: the preset read, the user input
    // write and the list read.
    rig->manager->reloadPresetList();
    rig->fresh();
    const QPointer<Pxa::AbstractRequest> list = rig->manager->presetListRequest();
    QVERIFY(list);
    // Taken out of the rig, so that the rig's destructor finds an empty pointer and the manager
    // outlives both the model and the device.
    std::unique_ptr<SyncManagerSpeaker> manager = std::move(rig->manager);
    rig.reset();
    QVERIFY(!manager->device());
    // The open resync reports its failure once, so a caller waiting for one of its callbacks is
    // not left hanging.
    QCOMPARE(failures, 1);
    QVERIFY(!manager->resyncRequest() && !manager->presetListRequest());
    for (int c : manager->syncCategories())
        QCOMPARE(manager->categorySyncState(c), AbstractSyncManager::OutOfSync);
    // A timer still running could fire into a manager that has no device any more.
    for (const QTimer *timer : manager->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
    // The request may be deleted only when events run, hence the retrying check.
    QTRY_VERIFY(list.isNull());
    int after = 0;
    manager->resync({}, [&] { ++after; });
    // Without a device, resync() calls the failure callback before it returns.
    QCOMPARE(after, 1);
}

void TestSyncManagerSpeaker::destroyedManagerLeavesNoRequestBehind_data()
{
    // The rows come from the shared helper and fill the bool column that the test fetches as
    // write.
    addTeardownRows();
}

void TestSyncManagerSpeaker::destroyedManagerLeavesNoRequestBehind()
{
    QFETCH(bool, write);
    SpeakerRig rig(*m_registry);
    // The helper does the checking; the lambda supplies the answer that fits the row, to a submit
    // for a write and to a read otherwise.
    checkDestroyedManagerLeavesNoRequestBehind(rig, write, [&] {
        if (write)
            rig.answer(QStringLiteral("submit"));
        else
            rig.answerRead();
    });
}

void TestSyncManagerSpeaker::demoSpeakerComesInStepAndTakesTheModel()
{
    // Declared first and so destroyed last: the shortened timing holds until the manager and the
    // device below are gone.
    const LinkTimingGuard timing(Pxa::LinkTiming::shrunk(10));
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(273);
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    device->setResponseDelay(1);
    std::unique_ptr<Pxa::DPreset> live(m_registry->createPreset(252));
    SyncManagerSpeaker manager(live.get(), device.get());
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Omitting device data reload for %1")
                                                    .arg(device->displayName())));
    manager.addCategoryDemand({0, 1, 2, 4, 5});
    // DeviceData has to be in step as soon as the demand returns. The loop then allows up to five
    // seconds for each category, since the simulated device answers with a delay.
    QCOMPARE(manager.categorySyncState(AbstractSyncManager::DeviceData), AbstractSyncManager::InSync);
    for (int c : manager.syncCategories())
        QTRY_COMPARE_WITH_TIMEOUT(manager.categorySyncState(c), AbstractSyncManager::InSync, 5000);

    // An edit of the model, submitted, becomes the speaker's running preset.
    const TIAddr parameter = someParameter(*live);
    QVERIFY(!parameter.isEmpty());
    const QVariant value = otherValue(*live, parameter);
    live->setValue(parameter, value);
    QCOMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    QVERIFY(manager.submitLivePreset());
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    // The device holds it: the model, changed back here, reads it again.
    const QVariant submitted = live->value(parameter);
    // Moves the parameter to the other end of its range, so model and speaker differ again. Had
    // the submit not reached the speaker, the read below would bring back the value from before
    // the first edit and the comparison would fail.
    live->setValue(parameter, otherValue(*live, parameter));
    QCOMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::OutOfSync);
    manager.resync({}, {});
    QTRY_COMPARE(manager.categorySyncState(AbstractSyncManager::Preset), AbstractSyncManager::InSync);
    QCOMPARE(live->value(parameter), submitted);
    manager.stopPulsing();
}

HALCYRA_TEST_MAIN(TestSyncManagerSpeaker)
#include "tst_syncmanagerspeaker.moc"
