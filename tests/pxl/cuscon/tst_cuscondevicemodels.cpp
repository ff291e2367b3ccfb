/*
 * Checks two item models fed by a device manager: one lists suitable devices, the other shows the
 * devices a definition names, whether found or not. Fake devices are announced by emitting the
 * manager's deviceFound signal, and the resulting rows, roles and signals are compared. The second
 * model is built on the first and takes its devices from there. The registry is built once for the
 * run, while each test gets a fresh manager, so devices found in one test do not show up in the
 * next.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "pxa/link/connectioninfo.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/devicedatafixture.h"
#include "support/requestfakes.h"
#include "support/widgettestmain.h"

namespace CusConDeviceModelsTest {

using Pxl::Cus::DeviceSelectionModel;
using Pxl::Cus::DevicesContainedInDescModel;

namespace {

// The caller owns the device. The models sort and look up by uid, so each device in a test needs
// its own.
std::unique_ptr<FakeDevice> fakeDevice(FakeCommunicator *comm, quint16 type, const char *firmware, quint32 uid,
                                       const QString &name)
{
    auto device = std::make_unique<FakeDevice>(comm, Pxa::ConnectionInfo());
    // The leading :: is needed because the local variable device hides the fixture function of the
    // same name.
    device->data = ::device(type, firmware);
    device->data.setName(name);
    device->uid = uid;
    return device;
}

// Reads column 0 from top to bottom, so comparing the result checks the row order as well as the
// texts.
QStringList names(const QAbstractItemModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 0).data().toString();
    return out;
}

} // namespace

class TestCusConDeviceModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectionListsSuitableDevicesByUniqueId();
    void selectionTakesDevicesAlreadyFound();
    void containedDevicesFollowTheDefinition();
    void containedDeviceFoundLater();

private:
    // Declared before m_manager, which holds a raw pointer to it, so the manager is destroyed
    // first.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    FakeCommunicator m_comm;
};

void TestCusConDeviceModels::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConDeviceModels::init()
{
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
}

void TestCusConDeviceModels::cleanup()
{
    // The test's local models and devices are already gone here. A test that has reset the manager
    // itself makes this a no-op.
    m_manager.reset();
}

void TestCusConDeviceModels::selectionListsSuitableDevicesByUniqueId()
{
    DeviceSelectionModel model(m_manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy found(&model, &DeviceSelectionModel::deviceFound);
    auto a = fakeDevice(&m_comm, 176, "1.0.0.0", 30, QStringLiteral("Thirty"));
    auto b = fakeDevice(&m_comm, 176, "1.0.0.0", 10, QStringLiteral("Ten"));
    auto c = fakeDevice(&m_comm, 154, "0.102.0.100", 20, QStringLiteral("Twenty"));
    auto oldFirmware = fakeDevice(&m_comm, 154, "0.102.0.99", 5, QStringLiteral("Old"));
    auto otherFamily = fakeDevice(&m_comm, 128, "1.0.4.0", 1, QStringLiteral("Other"));
    // Device a is announced twice; the count of 3 below shows that a repeat adds neither a row nor
    // a signal.
    for (FakeDevice *d : {a.get(), b.get(), c.get(), oldFirmware.get(), otherFamily.get(), a.get()})
        emit m_manager->deviceFound(d);

    // The rows follow the unique ids 10, 20, 30, not the order of arrival, which was 30, 10, 20.
    QCOMPARE(names(model), (QStringList{b->displayName(), c->displayName(), a->displayName()}));
    QCOMPARE(found.count(), 3);
    QCOMPARE(model.index(0, 0).data(DeviceSelectionModel::UniqueIdRole).toUInt(), 10u);
    QCOMPARE(model.devices(), (QVector<Pxa::Device *>{b.get(), c.get(), a.get()}));
    QCOMPARE(model.deviceByUniqueId(20), c.get());
    // Ids 5 and 1 were announced but turned down, so looking them up gives null.
    QVERIFY(!model.deviceByUniqueId(5));
    QVERIFY(!model.deviceByUniqueId(1));
}

// The device is added before the model exists, so the model cannot rely on a later deviceFound
// signal and has to ask the manager for what it holds.
void TestCusConDeviceModels::selectionTakesDevicesAlreadyFound()
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    std::unique_ptr<Pxa::MockDevice> demoDevice = builder.build();
    m_manager->addDevice(demoDevice.get());
    DeviceSelectionModel model(m_manager.get());
    QCOMPARE(model.devices(), QVector<Pxa::Device *>{demoDevice.get()});
    // demoDevice dies when this function returns, before cleanup() runs, so the manager that was
    // given its pointer has to go first.
    m_manager.reset();
}

void TestCusConDeviceModels::containedDevicesFollowTheDefinition()
{
    DeviceSelectionModel selection(m_manager.get());
    auto known = fakeDevice(&m_comm, 176, "1.0.0.0", 7, QStringLiteral("Known"));
    emit m_manager->deviceFound(known.get());

    DevicesContainedInDescModel contained(&selection);
    QAbstractItemModelTester tester(&contained, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&contained, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&contained, &QAbstractItemModel::rowsRemoved);
    QSignalSpy online(&contained, &DevicesContainedInDescModel::controlledDevOnlineStateChanged);

    contained.setDevices({42, 7, 3});
    // Given as 42, 7, 3, the ids come out sorted. Only 7 has a device; the others show a
    // placeholder with eight hex digits, 42 being 0x0000002a.
    QCOMPARE(names(contained),
             (QStringList{QStringLiteral("ID 0x00000003 (not found)"), known->displayName(),
                          QStringLiteral("ID 0x0000002a (not found)")}));
    QCOMPARE(contained.index(2, 0).data(DevicesContainedInDescModel::UniqueIdRole).toUInt(), 42u);
    QCOMPARE(contained.devices(), QVector<Pxa::Device *>{known.get()});
    // Three signals for three ids: rows are inserted one at a time, not by a model reset.
    QCOMPARE(inserted.count(), 3);

    // The same set again changes nothing.
    contained.setDevices({42, 7, 3});
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(removed.count(), 0);

    // A known device's online changes reach the model while it is listed.
    emit known->onlineStateChanged(known.get());
    QCOMPARE(online.count(), 1);
    contained.setDevices({42, 3});
    QCOMPARE(removed.count(), 1);
    // Argument 1 of rowsRemoved is the first removed row: id 7 stood at row 1, between 3 and 42.
    QCOMPARE(removed.first().at(1).toInt(), 1);
    // The device still exists and still emits, but the model must have stopped listening when its
    // row went.
    emit known->onlineStateChanged(known.get());
    QCOMPARE(online.count(), 1);
    QCOMPARE(names(contained), (QStringList{QStringLiteral("ID 0x00000003 (not found)"),
                                            QStringLiteral("ID 0x0000002a (not found)")}));
}

void TestCusConDeviceModels::containedDeviceFoundLater()
{
    DeviceSelectionModel selection(m_manager.get());
    DevicesContainedInDescModel contained(&selection);
    QAbstractItemModelTester tester(&contained, QAbstractItemModelTester::FailureReportingMode::QtTest);
    contained.setDevices({42});
    QCOMPARE(names(contained), QStringList{QStringLiteral("ID 0x0000002a (not found)")});

    QSignalSpy changed(&contained, &QAbstractItemModel::dataChanged);
    QSignalSpy online(&contained, &DevicesContainedInDescModel::controlledDevOnlineStateChanged);
    // Id 43 is not in the definition, so finding this device must leave the model untouched.
    auto other = fakeDevice(&m_comm, 176, "1.0.0.0", 43, QStringLiteral("Other"));
    emit m_manager->deviceFound(other.get());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(online.count(), 0);

    auto late = fakeDevice(&m_comm, 176, "1.0.0.0", 42, QStringLiteral("Late"));
    emit m_manager->deviceFound(late.get());
    QCOMPARE(names(contained), QStringList{late->displayName()});
    // The placeholder row for 42 is updated in place, which gives one dataChanged and one online
    // signal. The second online signal below shows that the model now listens to the device.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(online.count(), 1);
    QCOMPARE(contained.devices(), QVector<Pxa::Device *>{late.get()});
    emit late->onlineStateChanged(late.get());
    QCOMPARE(online.count(), 2);
}

} // namespace CusConDeviceModelsTest

using CusConDeviceModelsTest::TestCusConDeviceModels;

// The .moc include below has to stay, because the Q_OBJECT class is declared in this source file
// and not in a header.
HALCYRA_GUI_TEST_MAIN(TestCusConDeviceModels)
#include "tst_cuscondevicemodels.moc"
