/*
 * Exercises the list model that shows the devices holding a custom controller, with a last row
 * counting those still missing. Each test stores one definition on three mock amplifiers, builds a
 * syncer from the resulting announcement and feeds it devices by hand, so the test decides when
 * each discovery happens. The model is built on the syncer and must follow both its discoveries
 * and the devices' online state. The registry lives for the whole run, while the manager and
 * devices are renewed for each test.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include "common/styleparams/globalstyleparams.h"
#include "cuscon/models/devicescontainedmodel.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "support/cusconstore.h"
#include "support/widgettestmain.h"

using Pxl::Cus::DevicesContainedModel;

class TestDevicesContainedModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingDevicesAreCountedUntilFound();
    void deviceDiscoveredWhenNothingIsMissing();

private:
    QByteArray installOnAll();

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

void TestDevicesContainedModel::initTestCase()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDevicesContainedModel::init()
{
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    m_devices = demoAmplifiers(m_registry.get(), m_manager.get(), 3);
}

void TestDevicesContainedModel::cleanup()
{
    // The manager is told to quit and destroyed while the devices still exist; the devices were
    // created with a pointer to it.
    m_manager->onAboutToQuit();
    m_manager.reset();
    m_devices.clear();
}

// A gain control on the first input of each of the three amplifiers, stored on
// all of them; returns the controller's announcement.
QByteArray TestDevicesContainedModel::installOnAll()
{
    // One shared definition goes to all devices, so they hold the same controller rather than
    // three similar ones.
    auto definition = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Stage"), QColor(Qt::red));
    Pxa::CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    for (const auto &device : m_devices)
        gain.connections.append({device->uniqueId(), Pxa::TIAddr{"device", "input", 0}});
    definition->addControl(gain);
    for (const auto &device : m_devices) {
        // QCOMPARE cannot be used in a function that returns a value, so a failed store yields an
        // empty array, which the callers' size check catches.
        if (!storeCusConDefinition(device.get(), definition))
            return QByteArray();
    }
    return firstCusConListEntry(m_devices.front().get());
}

void TestDevicesContainedModel::missingDevicesAreCountedUntilFound()
{
    const QByteArray announcement = installOnAll();
    QCOMPARE(announcement.size(), 64);
    Pxl::Cus::DeviceSyncer syncer(announcement, m_manager.get());
    // The middle device is added before the model exists, so the model must pick up the syncer's
    // present state when constructed: 3 - 1 = 2 missing.
    syncer.addDevice(m_devices.at(1).get());

    DevicesContainedModel model(&syncer);
    // Checks the model's consistency on every later row insertion, removal and data change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QColor alert = GlobalStyleParams::instance()->alertFontColor();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0).data().toString(), m_devices.at(1)->displayName());
    // An invalid foreground leaves the view's default text colour in place.
    QVERIFY(!model.index(0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(1).data().toString(), QStringLiteral("2 device(s) missing"));
    QCOMPARE(model.index(1).data(Qt::ForegroundRole).value<QColor>(), alert);

    // The next discovery lowers the count and sorts the device in by id.
    syncer.addDevice(m_devices.at(0).get());
    // Two device rows plus the missing row.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0).data().toString(), m_devices.at(0)->displayName());
    QCOMPARE(model.index(2).data().toString(), QStringLiteral("1 device(s) missing"));

    // An offline device is painted in the alert colour, also one found later.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    m_devices.at(0)->setOnline(false);
    // The device joined after the model was built, so this also proves that late arrivals are
    // observed.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.index(0).data(Qt::ForegroundRole).value<QColor>(), alert);
    m_devices.at(0)->setOnline(true);
    QVERIFY(!model.index(0).data(Qt::ForegroundRole).isValid());

    // The last one removes the missing row.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    syncer.addDevice(m_devices.at(2).get());
    // One device row comes and the missing row goes: 3 + 1 - 1 = 3.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.missingCount(), 0);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(model.index(r).data().toString(), m_devices.at(size_t(r))->displayName());
}

void TestDevicesContainedModel::deviceDiscoveredWhenNothingIsMissing()
{
    const QByteArray announcement = installOnAll();
    QCOMPARE(announcement.size(), 64);
    Pxl::Cus::DeviceSyncer syncer(announcement, m_manager.get());
    for (const auto &device : m_devices)
        syncer.addDevice(device.get());
    DevicesContainedModel model(&syncer);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With nothing missing there is no extra row, only the three devices.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.missingCount(), 0);
    // Adding a device the controller holds again discovers nothing new.
    syncer.addDevice(m_devices.at(0).get());
    QCOMPARE(model.rowCount(), 3);
}

HALCYRA_WIDGET_TEST_MAIN(TestDevicesContainedModel)
#include "tst_devicescontainedmodel.moc"
