/*
 * Drives the Manager that asks devices which controllers they store and keeps one DeviceSyncer for
 * each controller id. The usual path is to store controller shares on mock devices, create the
 * Manager and its signal spies, and only then announce the devices, so that no signal is missed.
 * Answers arrive through the event loop, which is why results are awaited with the QTRY macros.
 * Tests on refusals and contradicting answers use a FakeDevice instead, whose queued commands the
 * test answers or rejects by hand. Each test gets three fresh mock devices and a fresh
 * DeviceManager, while the registry is shared by the whole run.
 */
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/linktiming.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/linktimingguard.h"
#include "support/cusconstore.h"
#include "support/requestfakes.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Pxl::Cus::DeviceSyncer;
using Pxl::Cus::Manager;

// Ends on success as well as on failure, so the caller must still check which of the two happened.
// On a timeout the macro returns from the enclosing function, which therefore has to return void.
#define WAIT_FOR(outcome) QTRY_COMPARE_WITH_TIMEOUT((outcome).finished + (outcome).failed, 1, 5000)

namespace {

const TIAddr cusConManagerInput0{"device", "input", 0};
const TIAddr input1{"device", "input", 1};

// Sets make the comparison independent of the order in which devices joined a syncer.
QSet<Device *> deviceSet(std::initializer_list<Device *> devices)
{
    return QSet<Device *>(devices.begin(), devices.end());
}

// Takes a copy and orders it by bytes. It is used where the order of ids depends on which device
// answered first.
QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// A list answer: flags, three reserved bytes, then the announcements.
QByteArray listBlock(const QList<QByteArray> &announcements)
{
    // With no announcements the block is just these four zero bytes, which is a valid answer from
    // a device that stores no controller.
    QByteArray block(4, '\0');
    for (const QByteArray &a : announcements)
        block.append(a);
    return block;
}

} // namespace

// Owns the devices that the Managers created in the tests refer to by raw pointer. Those Managers
// are locals of the test functions, so they are gone before cleanup takes down the DeviceManager
// and the devices.
class TestCusConManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listEntryIds_data();
    void listEntryIds();
    void controllersSpreadOverDevicesShareOneSyncer();
    void devicesLeaveAndControllersAreForgotten();
    void destroyedDevicesLeaveEverySyncer();
    void deviceComingOnlineIsAskedAgain();
    void busyDevicesAreAskedAgainAtMostTenTimes();
    void retryTimerAsksBusyDevicesAgain();
    void inconsistentListsAreIgnored();

private:
    // Stores the controller's share on each of the devices.
    void install(const QSharedPointer<CusConDefinition> &definition, const std::vector<Device *> &devices);
    QSharedPointer<CusConDefinition> controller(const QString &name, CusConCtlType type,
                                                const std::vector<Device *> &devices);
    // Asks the device to erase every controller it stores; the device then
    // announces that its list may have changed.
    void eraseControllersOf(Device *device);
    // The pointer is not owning and is valid only until cleanup. Once a test has reset a slot,
    // this returns null for that index.
    Device *device(int i) const { return m_devices.at(size_t(i)).get(); }
    std::vector<Device *> allDevices() const { return {device(0), device(1), device(2)}; }
    void findAll();

    // Declared first and so destroyed last: the device manager and the builders are handed a raw
    // pointer to it.
    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<DeviceManager> m_deviceManager;
    std::vector<std::unique_ptr<MockDevice>> m_devices;
};

void TestCusConManager::initTestCase()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConManager::init()
{
    m_deviceManager = std::make_unique<DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    // The tests rely on exactly three devices, through indexes 0 to 2 and through the number of
    // list answers they wait for.
    for (int i = 0; i < 3; ++i) {
        m_devices.push_back(builder.build());
        m_devices.back()->setResponseDelay(1);
    }
}

void TestCusConManager::cleanup()
{
    // The device manager goes before the devices because addDevice gave it raw pointers to them.
    // Clearing the vector also matters for the next init, which appends and expects its first
    // device at index 0.
    m_deviceManager->onAboutToQuit();
    m_deviceManager.reset();
    m_devices.clear();
}

// Kept apart from init so that a test can store controllers and connect its spies before any
// device becomes known.
void TestCusConManager::findAll()
{
    for (const auto &d : m_devices)
        m_deviceManager->addDevice(d.get());
}

// Builds a definition with a single control, connected to input 0 of each given device. The
// connections name devices by unique id, so the device list decides whose shares make the
// definition complete.
QSharedPointer<CusConDefinition> TestCusConManager::controller(const QString &name, CusConCtlType type,
                                                               const std::vector<Device *> &devices)
{
    auto definition = QSharedPointer<CusConDefinition>::create(name, QColor(Qt::blue));
    CusConCtlDefinition control;
    // The conversion comes before the cut, so the limit of eight applies to bytes of the Latin-1
    // name.
    control.name = name.toLatin1().left(8);
    control.type = type;
    for (Device *d : devices)
        control.connections.append({d->uniqueId(), cusConManagerInput0});
    definition->addControl(control);
    return definition;
}

// A failing QVERIFY returns from this helper only. Callers therefore have to ask
// QTest::currentTestFailed() afterwards, or they would go on with controllers that were never
// stored.
void TestCusConManager::install(const QSharedPointer<CusConDefinition> &definition,
                                const std::vector<Device *> &devices)
{
    for (Device *d : devices)
        QVERIFY(storeCusConDefinition(d, definition));
}

void TestCusConManager::eraseControllersOf(Device *device)
{
    Outcome o;
    watch(device->resetFlash(0x04), o);
    WAIT_FOR(o);
    // The wait above is also satisfied by a failed request, so success has to be checked
    // separately.
    QCOMPARE(o.finished, 1);
}

void TestCusConManager::listEntryIds_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("id");
    // The id field starts at byte 7 and is at most 23 bytes long, so it covers bytes 7 to 29 here.
    // The x on both sides would show up in the result if the start or the length were off by one.
    QByteArray full(64, 'x');
    full.replace(7, 23, QByteArray("ABCDEFGHIJKLMNOPQRSTUVW"));
    QTest::newRow("23 bytes, no zero") << full << QByteArray("ABCDEFGHIJKLMNOPQRSTUVW");
    QByteArray shortId(64, '\0');
    shortId.replace(0, 7, QByteArray("1234567"));
    // The explicit length keeps the zero and the d behind it, which a plain C string would cut
    // off. The d must not reach the id.
    shortId.replace(7, 5, QByteArray("abc\0d", 5));
    QTest::newRow("up to the first zero") << shortId << QByteArray("abc");
    // Only two bytes follow the first seven, so the id is as long as the entry allows.
    QTest::newRow("short entry") << QByteArray("1234567ab") << QByteArray("ab");
    // Shorter than the offset of the id; the result has to be empty and not a read past the end.
    QTest::newRow("empty entry") << QByteArray() << QByteArray();
}

void TestCusConManager::listEntryIds()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, id);
    QCOMPARE(Manager::idOfListEntry(entry), id);
}

void TestCusConManager::controllersSpreadOverDevicesShareOneSyncer()
{
    const auto stage = controller(QStringLiteral("Stage"), Pxa::Gain, allDevices());
    const auto side = controller(QStringLiteral("Side"), Pxa::Delay, {device(1)});
    install(stage, allDevices());
    install(side, {device(1)});
    if (QTest::currentTestFailed())
        return;
    // The id cut out of an announcement must equal the definition's own id, because the tests look
    // syncers up by the latter.
    QCOMPARE(Manager::idOfListEntry(stage->announcement()), stage->id());

    Manager manager(m_deviceManager.get());
    QSignalSpy found(&manager, &Manager::cusConFound);
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    findAll();
    // One list per device: device 1 names both controllers, the other two name only the first,
    // which makes four entries for two ids.
    QTRY_COMPARE(received.count(), 3);

    // Each id is found once, whichever device names it first.
    QCOMPARE(found.count(), 2);
    QCOMPARE(sorted({found.at(0).at(0).toByteArray(), found.at(1).at(0).toByteArray()}),
             sorted({stage->id(), side->id()}));
    DeviceSyncer *stageSyncer = manager.syncerByName(stage->id());
    DeviceSyncer *sideSyncer = manager.syncerByName(side->id());
    QVERIFY(stageSyncer);
    QVERIFY(sideSyncer);
    QVERIFY(!manager.syncerByName("no such id"));
    // The manager is the syncer's QObject parent, so a syncer that is still there ends with it.
    QCOMPARE(stageSyncer->parent(), &manager);
    QCOMPARE(stageSyncer->devices(), deviceSet({device(0), device(1), device(2)}));
    QCOMPARE(sideSyncer->devices(), deviceSet({device(1)}));
    // Every device's share was read: the definitions are whole.
    QTRY_COMPARE(stageSyncer->definitionState(), Cus::Complete);
    QTRY_COMPARE(sideSyncer->definitionState(), Cus::Complete);
    // Shares merge in the order the devices answer.
    const QList<CusConConnection> merged = stageSyncer->definition().controls().at(0).connections;
    // Three shares of one connection each give three. The loop then checks membership only, as the
    // merge order can differ between runs.
    QCOMPARE(merged.size(), 3);
    for (const CusConConnection &c : stage->controls().at(0).connections)
        QVERIFY(merged.contains(c));

    QCOMPARE(manager.cusConNamesOfDevice(device(0)), QList<QByteArray>{stage->id()});
    QCOMPARE(sorted(manager.cusConNamesOfDevice(device(1))), sorted({stage->id(), side->id()}));
    QCOMPARE(manager.cusConNamesOfDevice(device(2)), QList<QByteArray>{stage->id()});
    QVERIFY(manager.cusConNamesOfDevice(nullptr).isEmpty());
    // The left side is not sorted by the test, so allCusConNames itself has to return the ids in
    // ascending byte order. The lists per device and the display names are sorted here because
    // their order is left open.
    QCOMPARE(manager.allCusConNames(), sorted({stage->id(), side->id()}));
    QStringList names = manager.cusConDisplayNames();
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Side"), QStringLiteral("Stage")}));
    // No device answered busy, so none may be waiting for a retry.
    QVERIFY(manager.retryCounts().isEmpty());

    // A forced rescan lists every device again and creates nothing new.
    received.clear();
    manager.forceRescan();
    QTRY_COMPARE(received.count(), 3);
    QCOMPARE(found.count(), 2);
    // Comparing the pointer shows that the syncer was kept, not replaced by a new one under the
    // same id.
    QCOMPARE(manager.syncerByName(stage->id()), stageSyncer);
    QCOMPARE(stageSyncer->devices().size(), 3);
}

void TestCusConManager::devicesLeaveAndControllersAreForgotten()
{
    const auto stage = controller(QStringLiteral("Stage"), Pxa::Gain, allDevices());
    const auto side = controller(QStringLiteral("Side"), Pxa::Delay, {device(1)});
    install(stage, allDevices());
    install(side, {device(1)});
    if (QTest::currentTestFailed())
        return;
    Manager manager(m_deviceManager.get());
    QSignalSpy found(&manager, &Manager::cusConFound);
    QSignalSpy removed(&manager, &Manager::cusConRemoved);
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    findAll();
    QTRY_COMPARE(received.count(), 3);
    // A QPointer turns null when its object is deleted, so the test can watch a syncer end without
    // touching freed memory.
    const QPointer<DeviceSyncer> stageSyncer = manager.syncerByName(stage->id());
    const QPointer<DeviceSyncer> sideSyncer = manager.syncerByName(side->id());
    QTRY_COMPARE(stageSyncer->definitionState(), Cus::Complete);

    // The third device announces a change: it is listed again, its list
    // lacks the controller, and the syncer lets it go.
    received.clear();
    eraseControllersOf(device(2));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().value<Device *>(), device(2));
    QVERIFY(manager.cusConNamesOfDevice(device(2)).isEmpty());
    QVERIFY(stageSyncer);
    QCOMPARE(stageSyncer->devices(), deviceSet({device(0), device(1)}));
    // Losing one device out of three must not count as losing the controller.
    QVERIFY(removed.isEmpty());
    QCOMPARE(manager.allCusConNames(), sorted({stage->id(), side->id()}));

    // The only device of the second controller erases it: no device holds
    // it any more, its syncer ends and the manager forgets it.
    received.clear();
    eraseControllersOf(device(1));
    // Device 1 held both controllers, so this one list shrinks the first syncer from two devices
    // to one and leaves the second with none.
    QTRY_COMPARE(received.count(), 1);
    QTRY_COMPARE(removed.count(), 1);
    // Waits because the syncer may be deleted only when control returns to the event loop.
    QTRY_VERIFY(sideSyncer.isNull());
    QCOMPARE(removed.first().first().toByteArray(), side->id());
    QVERIFY(!manager.syncerByName(side->id()));
    QCOMPARE(manager.allCusConNames(), QList<QByteArray>{stage->id()});
    QCOMPARE(stageSyncer->devices(), deviceSet({device(0)}));
    QCOMPARE(manager.cusConDisplayNames(), QStringList{QStringLiteral("Stage")});

    // Stored again and announced, it is a new controller with a new syncer.
    install(side, {device(1)});
    if (QTest::currentTestFailed())
        return;
    received.clear();
    // The test sends the announcement itself here, so the manager has a reason to list the device
    // again after the store.
    emit device(1)->cusConListChangePossible();
    QTRY_COMPARE(received.count(), 1);
    // The found spy was never cleared: two controllers from the start plus the one that came back
    // make three.
    QCOMPARE(found.count(), 3);
    QCOMPARE(found.last().first().toByteArray(), side->id());
    QVERIFY(manager.syncerByName(side->id()));
    QCOMPARE(manager.syncerByName(side->id())->devices(), deviceSet({device(1)}));
    QCOMPARE(manager.allCusConNames(), sorted({stage->id(), side->id()}));
}

void TestCusConManager::destroyedDevicesLeaveEverySyncer()
{
    // Two controllers over demo amplifiers: one shared by all, one on
    // the device that goes.
    const auto stage = controller(QStringLiteral("Stage"), Pxa::Gain, allDevices());
    const auto side = controller(QStringLiteral("Side"), Pxa::Delay, {device(1)});
    install(stage, allDevices());
    install(side, {device(1)});
    if (QTest::currentTestFailed())
        return;
    Manager manager(m_deviceManager.get());
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    QSignalSpy removed(&manager, &Manager::cusConRemoved);
    findAll();
    QTRY_COMPARE(received.count(), 3);
    QPointer<DeviceSyncer> stageSyncer = manager.syncerByName(stage->id());
    QPointer<DeviceSyncer> sideSyncer = manager.syncerByName(side->id());
    QVERIFY(stageSyncer && sideSyncer);
    // The syncer is brought to a state with values in sync first, so the device is lost while the
    // syncer is in use and not while it is still idle.
    stageSyncer->addValueListener();
    QTRY_COMPARE(stageSyncer->valueState(), Cus::InSync);

    // After the reset below this pointer dangles. It is kept only as a value to look up and must
    // not be dereferenced.
    Device *gone = device(1);
    // Resets the slot instead of erasing it, so the other devices keep their indexes 0 and 2.
    m_devices.at(1).reset();
    // Checked without waiting: the syncer must have let go of the device by the time its
    // destructor has returned.
    QCOMPARE(stageSyncer->devices(), deviceSet({device(0), device(2)}));
    QVERIFY(manager.cusConNamesOfDevice(gone).isEmpty());
    // The controller that lived on the device alone ends with it.
    QTRY_VERIFY(sideSyncer.isNull());
    QVERIFY(!manager.syncerByName(side->id()));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toByteArray(), side->id());

    // The shared one goes on with the devices that are left.
    stageSyncer->setValue(0, QVariant::fromValue(CusConGainValue(false, -4.0)));
    QTRY_COMPARE(stageSyncer->valueState(), Cus::InSync);
    // Both remaining devices are read one by one, since a value that reached only one of them
    // would be easy to miss.
    QCOMPARE(stageSyncer->valuesOfDevice(device(0)).ctlValues.at(0).value.value<CusConGainValue>(),
             CusConGainValue(false, -4.0));
    QCOMPARE(stageSyncer->valuesOfDevice(device(2)).ctlValues.at(0).value.value<CusConGainValue>(),
             CusConGainValue(false, -4.0));
    manager.forceRescan();
    // Three lists from the start and two from the rescan of the remaining devices make five. The
    // comparison is open upwards, so a further list does no harm.
    QTRY_VERIFY(received.count() >= 5);
    QCOMPARE(manager.allCusConNames(), QList<QByteArray>({stage->id()}));
}

void TestCusConManager::deviceComingOnlineIsAskedAgain()
{
    Manager manager(m_deviceManager.get());
    QSignalSpy found(&manager, &Manager::cusConFound);
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    findAll();
    QTRY_COMPARE(received.count(), 3);
    // The devices answered, but nothing is stored on them yet, so their lists are empty.
    QVERIFY(found.isEmpty());
    QVERIFY(manager.allCusConNames().isEmpty());

    const auto stage = controller(QStringLiteral("Stage"), Pxa::Gain, {device(0)});
    install(stage, {device(0)});
    if (QTest::currentTestFailed())
        return;
    // Going offline asks nothing; coming back lists the device again.
    received.clear();
    // The cast is valid because device() hands out pointers to the MockDevice objects held in
    // m_devices.
    static_cast<MockDevice *>(device(0))->setOnline(false);
    static_cast<MockDevice *>(device(0))->setOnline(true);
    // The spy was cleared before the device went offline, so a single list must come from the
    // whole offline and online sequence.
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(found.count(), 1);
    QCOMPARE(manager.cusConNamesOfDevice(device(0)), QList<QByteArray>{stage->id()});
}

void TestCusConManager::busyDevicesAreAskedAgainAtMostTenTimes()
{
    // The timer stays out of the way; the test asks in its place.
    Pxa::LinkTiming timing = Pxa::LinkTiming::current();
    timing.cusConListRetryMs = 3600 * 1000;
    // Declared before the manager and therefore destroyed after it, so the changed timing holds
    // for the manager's whole life.
    const LinkTimingGuard guard(timing);
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    fake.uid = 0x52;
    fake.states = QBitArray(1, true);
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    fake.data = builder.deviceData();

    // Created after the fake device and so destroyed before it; the manager never outlives a
    // device it holds a pointer to.
    Manager manager(m_deviceManager.get());
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    const QString rejected = QStringLiteral("CusConListRequest to %1 failed: %2")
                                 .arg(fake.toString(), AbstractRequest::failureReasonText(AbstractRequest::Rejected));
    // Waits for exactly one queued command, announces the warning and then rejects. The order
    // counts, since ignoreMessage covers only messages that come after it. A failed wait returns
    // from the lambda alone, not from the test.
    auto refuse = [&](quint16 code) {
        QTRY_COMPARE(comm.queued.size(), 1);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(rejected));
        comm.reject(comm.queued.takeFirst(), code);
    };
    // Emitting the signal directly makes the manager send its first request without handing the
    // fake to the device manager.
    emit m_deviceManager->deviceFound(&fake);

    // Refused as busy three times, then the list arrives: the device leaves
    // the retry set.
    for (int i = 1; i <= 3; ++i) {
        refuse(DeviceErrorCode::Busy);
        // Each round refuses the pending request and then sends the next one. After three rounds
        // the count is 3 and a fourth request is queued, which is the one answered below.
        QTRY_COMPARE(manager.retryCounts().value(&fake), i);
        manager.requestCusConList(&fake);
    }
    QTRY_COMPARE(comm.queued.size(), 1);
    comm.answer(comm.queued.takeFirst(), QByteArray(), listBlock({}));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(!manager.retryCounts().contains(&fake));

    // Ten busy answers in a row end the retries.
    for (int i = 1; i <= Manager::MaxListRetries; ++i) {
        // The successful list cleared the count, so it starts again at 1. The last refusal removes
        // the entry instead of storing the limit, which is why the comparison is skipped for it
        // and the absence is checked after the loop.
        manager.requestCusConList(&fake);
        refuse(DeviceErrorCode::Busy);
        if (i < Manager::MaxListRetries)
            QTRY_COMPARE(manager.retryCounts().value(&fake), i);
    }
    QTRY_VERIFY(!manager.retryCounts().contains(&fake));

    // Any other refusal is not worth asking again.
    manager.requestCusConList(&fake);
    refuse(DeviceErrorCode::Busy);
    // The count is 1 and not a continuation of the earlier series, so giving up also resets it.
    QTRY_COMPARE(manager.retryCounts().value(&fake), 1);
    manager.requestCusConList(&fake);
    // Shows that the refusal code decides: a device already waiting for a retry is dropped at
    // once, far below the limit.
    refuse(DeviceErrorCode::UnknownResource);
    QTRY_VERIFY(!manager.retryCounts().contains(&fake));
    // Only the one answered request produced a list; refusals must not be reported as received.
    QCOMPARE(received.count(), 1);
}

void TestCusConManager::retryTimerAsksBusyDevicesAgain()
{
    Pxa::LinkTiming timing = Pxa::LinkTiming::current();
    // Short enough for the test to see the timer fire, unlike the previous test, which sets an
    // hour to keep it from firing.
    timing.cusConListRetryMs = 20;
    const LinkTimingGuard guard(timing);
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.4"))));
    fake.uid = 0x54;
    fake.states = QBitArray(1, true);
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    fake.data = builder.deviceData();

    Manager manager(m_deviceManager.get());
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    manager.requestCusConList(&fake);
    QTRY_COMPARE(comm.queued.size(), 1);
    // Must be set up before the rejection below. It also makes the test fail if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("CusConListRequest to %1 failed: %2")
                                        .arg(fake.toString(),
                                             AbstractRequest::failureReasonText(AbstractRequest::Rejected))));
    comm.reject(comm.queued.takeFirst(), DeviceErrorCode::Busy);
    QTRY_COMPARE(manager.retryCounts().value(&fake), 1);
    // The timer asks again by itself.
    QTRY_VERIFY(!comm.queued.isEmpty());
    // The timer may have fired more than once by now, so the number of requests is not fixed. The
    // queue is copied and emptied before each command is answered, and the count of received lists
    // is compared with that copy.
    const QList<DeviceCommand> asked = comm.queued;
    comm.queued.clear();
    for (const DeviceCommand &command : asked)
        comm.answer(command, QByteArray(), listBlock({}));
    QTRY_VERIFY(!manager.retryCounts().contains(&fake));
    QTRY_COMPARE(received.count(), asked.size());
}

void TestCusConManager::inconsistentListsAreIgnored()
{
    // A device reached over two links that answer with different lists.
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.3"))), 2);
    fake.uid = 0x53;
    // One bit per link, both set, to match the link count of 2 passed to the constructor.
    fake.states = QBitArray(2, true);
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    fake.data = builder.deviceData();
    CusConDefinition first(QStringLiteral("First"), QColor(Qt::red));
    CusConDefinition second(QStringLiteral("Second"), QColor(Qt::red));

    Manager manager(m_deviceManager.get());
    QSignalSpy found(&manager, &Manager::cusConFound);
    QSignalSpy received(&manager, &Manager::receivedListFromDevice);
    manager.requestCusConList(&fake);
    // One call sends two commands, one over each link, and the lists can be compared only when
    // both have been answered.
    QTRY_COMPARE(comm.queued.size(), 2);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Got inconsistent CusCon from %1").arg(fake.toString())));
    // Each list is valid by itself; they clash only because they name different ids.
    comm.answer(comm.queued.at(0), QByteArray(), listBlock({first.announcement()}));
    comm.answer(comm.queued.at(1), QByteArray(), listBlock({second.announcement()}));
    comm.queued.clear();
    // The checks that follow expect nothing to happen, so there is no condition to wait for.
    // Running the event loop once gives a wrongly sent signal the chance to arrive.
    QTest::qWait(0);
    QVERIFY(found.isEmpty());
    QVERIFY(received.isEmpty());
    QVERIFY(manager.allCusConNames().isEmpty());
    QVERIFY(!manager.syncerByName(first.id()));

    // The same list from both links is taken.
    manager.requestCusConList(&fake);
    QTRY_COMPARE(comm.queued.size(), 2);
    comm.answer(comm.queued.at(0), QByteArray(), listBlock({first.announcement()}));
    comm.answer(comm.queued.at(1), QByteArray(), listBlock({first.announcement()}));
    comm.queued.clear();
    // Two matching answers are one list, so each signal comes once and not once per link.
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(found.count(), 1);
    QCOMPARE(manager.cusConNamesOfDevice(&fake), QList<QByteArray>{first.id()});
}

HALCYRA_TEST_MAIN(TestCusConManager)
#include "tst_cusconmanager.moc"
