#include <QAbstractItemModelTester>
#include <QHostAddress>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/modeldecorations.h"
#include "pxl/cuscon/overviewmodel.h"
#include "pxl/cuscon/submissionmodel.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "support/cusconstore.h"
#include "support/refusingamplifier.h"
#include "support/testmain.h"

using Pxa::CusConCtlDefinition;
using Pxa::CusConDefinition;
using Pxl::Cus::DeviceSyncer;
using Pxl::Cus::ModelDecorations;
using Pxl::Cus::SubmissionModel;

namespace {

const Pxa::TIAddr submissionModelIn0{"device", "input", 0};
constexpr int DefinitionWrite = 0x0D;
constexpr quint32 RefusingUid = 0x7E5701;

// One gain control over input 0 of every device.
QSharedPointer<CusConDefinition> gainOver(const QString &name, const QList<Pxa::Device *> &devices)
{
    auto definition = QSharedPointer<CusConDefinition>::create(name, QColor(Qt::blue));
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    for (Pxa::Device *device : devices)
        gain.connections.append({device->uniqueId(), submissionModelIn0});
    definition->addControl(gain);
    return definition;
}

bool holds(Pxa::Device *device, const QByteArray &id)
{
    return static_cast<Pxl::Amp2MockDevice *>(device)->cusCons().entries().count(id) == 1;
}

QStringList submissionModelColumn(const QAbstractItemModel &model, int submissionModelColumn)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, submissionModelColumn).data().toString();
    return texts;
}

} // namespace

// The submission model over demo amplifiers: one of them refuses
// definition writes while told to.
class TestSubmissionModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headerAndDeviceColumns();
    void refusingDeviceIsNamedAndRetried();
    void everyDeviceFailing();
    void replacingOnOverlappingDevices();
    void removingFromOfflineDevice();
    void nothingToSubmit();

private:
    QList<Pxa::Device *> all() const { return {m_amps.at(0).get(), m_amps.at(1).get(), m_refusing.get()}; }
    // Stores the controller on the devices and waits until the manager has it whole.
    DeviceSyncer *install(const QSharedPointer<CusConDefinition> &definition, const QList<Pxa::Device *> &on);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_deviceManager;
    std::unique_ptr<Pxl::Cus::Manager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_amps;
    std::unique_ptr<RefusingAmplifier> m_refusing;
};

void TestSubmissionModel::init()
{
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    m_deviceManager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    m_manager = std::make_unique<Pxl::Cus::Manager>(m_deviceManager.get());
    m_amps = demoAmplifiers(m_registry.get(), m_deviceManager.get(), 2);
    m_refusing = refusingAmplifier(m_registry.get(), m_deviceManager.get(), RefusingUid);
    for (Pxa::Device *device : all())
        QTRY_VERIFY(device->isOnline());
}

void TestSubmissionModel::cleanup()
{
    m_manager.reset();
    m_deviceManager->onAboutToQuit();
    m_deviceManager.reset();
    m_amps.clear();
    m_refusing.reset();
}

DeviceSyncer *TestSubmissionModel::install(const QSharedPointer<CusConDefinition> &definition,
                                           const QList<Pxa::Device *> &on)
{
    for (Pxa::Device *device : on) {
        if (!storeCusConDefinition(device, definition))
            return nullptr;
    }
    m_manager->forceRescan();
    if (!QTest::qWaitFor([&] { return m_manager->syncerByName(definition->id()); }, 5000))
        return nullptr;
    DeviceSyncer *syncer = m_manager->syncerByName(definition->id());
    if (!QTest::qWaitFor([&] { return syncer->definitionState() == Pxl::Cus::Complete; }, 5000))
        return nullptr;
    return syncer;
}

void TestSubmissionModel::headerAndDeviceColumns()
{
    SubmissionModel model(m_manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList headers;
    for (int section = 0; section < 6; ++section)
        headers << model.headerData(section, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Device", "Type", "Connection", "Firmware", "State", QString()}));

    QSignalSpy finished(&model, &SubmissionModel::submissionFinished);
    QSignalSpy online(&model, &SubmissionModel::deviceOnlineStateChanged);
    Pxa::Device *amp = m_amps.at(0).get();
    model.submitDefinition({amp}, gainOver("Hall", {amp}));
    QCOMPARE(model.index(0, SubmissionModel::StateColumn).data().toString(), QStringLiteral("In Progress"));
    QCOMPARE(model.index(0, SubmissionModel::StateColumn).data(Qt::ForegroundRole).value<QColor>(),
             ModelDecorations::instance().semiAlertTextColour());
    QVERIFY(finished.wait(5000));
    QCOMPARE(model.index(0, SubmissionModel::DeviceColumn).data().toString(), amp->displayName());
    QCOMPARE(model.index(0, SubmissionModel::ConnectionColumn).data().toString(), QStringLiteral("Virtual"));
    QCOMPARE(model.index(0, SubmissionModel::FirmwareColumn).data().toString(),
             amp->firmwareVersion().toDisplayString());
    QVERIFY(!model.index(0, SubmissionModel::TypeColumn).data().toString().isEmpty());
    QCOMPARE(model.index(0, SubmissionModel::StateColumn).data().toString(), QStringLiteral("Installed"));
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(model.allDevicesOnline());

    // An offline device reads "Offline" and is drawn weak in columns 0 to 3.
    static_cast<Pxa::MockDevice *>(amp)->setOnline(false);
    QTRY_VERIFY(!amp->isOnline());
    QVERIFY(online.count() >= 1);
    QVERIFY(!model.allDevicesOnline());
    QCOMPARE(model.index(0, SubmissionModel::ConnectionColumn).data().toString(), QStringLiteral("Offline"));
    for (int c = 0; c < 4; ++c)
        QCOMPARE(model.index(0, c).data(Qt::ForegroundRole).value<QColor>(),
                 ModelDecorations::instance().weakTextColour());
    QVERIFY(!model.index(0, SubmissionModel::StateColumn).data(Qt::ForegroundRole).isValid());
}

void TestSubmissionModel::refusingDeviceIsNamedAndRetried()
{
    SubmissionModel model(m_manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Pxl::Cus::OverviewModel overview(m_manager.get());
    QSignalSpy finished(&model, &SubmissionModel::submissionFinished);
    QSignalSpy failed(&model, &SubmissionModel::submissionFailed);
    QSignalSpy partially(&model, &SubmissionModel::submissionFailedPartially);
    const QSharedPointer<CusConDefinition> definition = gainOver("Hall", all());

    m_refusing->refuseType(DefinitionWrite, 3);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Installing CusCon on %1 failed: Request rejected by device. (BUSY)")
                                        .arg(m_refusing->toString())));
    model.submitDefinition(all(), definition);
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(partially.wait(5000));
    QCOMPARE(finished.count() + failed.count(), 0);
    QCOMPARE(submissionModelColumn(model, SubmissionModel::StateColumn),
             (QStringList{"Installed", "Installed", "Rejected (   3)"}));
    QCOMPARE(model.index(2, SubmissionModel::StateColumn).data(Qt::ForegroundRole).value<QColor>(),
             ModelDecorations::instance().alertTextColour());
    QCOMPARE(model.succeededCount(), 2);
    QVERIFY(holds(m_amps.at(0).get(), definition->id()));
    QVERIFY(!holds(m_refusing.get(), definition->id()));

    // The controller is known, but not whole: two of three devices.
    QTRY_VERIFY(m_manager->syncerByName(definition->id()));
    DeviceSyncer *syncer = m_manager->syncerByName(definition->id());
    QTRY_COMPARE(syncer->definitionState(), Pxl::Cus::CtlsComplete);
    QCOMPARE(overview.rowCount(), 1);
    QCOMPARE(overview.index(0, Pxl::Cus::OverviewModel::StatusColumn).data().toString(),
             QStringLiteral("2 of 3 Device(s) Ready"));

    // The device takes it now: only it is sent the definition again.
    m_refusing->refuseType(0, 0);
    model.resend();
    QCOMPARE(model.index(2, SubmissionModel::StateColumn).data().toString(), QStringLiteral("In Progress"));
    QVERIFY(finished.wait(5000));
    QCOMPARE(submissionModelColumn(model, SubmissionModel::StateColumn), (QStringList{"Installed", "Installed", "Installed"}));
    QCOMPARE(model.newlyInstalledCount(), 3);
    QTRY_COMPARE(syncer->definitionState(), Pxl::Cus::Complete);
    QCOMPARE(overview.index(0, Pxl::Cus::OverviewModel::StatusColumn).data().toString(),
             QStringLiteral("Ready (3 Device(s))"));
}

void TestSubmissionModel::everyDeviceFailing()
{
    SubmissionModel model(m_manager.get());
    QSignalSpy failed(&model, &SubmissionModel::submissionFailed);
    QSignalSpy partially(&model, &SubmissionModel::submissionFailedPartially);
    m_refusing->refuseType(DefinitionWrite, 5);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Installing CusCon on %1 failed: Request rejected by device. (INTERNAL)")
                                        .arg(m_refusing->toString())));
    model.submitDefinition({m_refusing.get()}, gainOver("Hall", {m_refusing.get()}));
    QVERIFY(failed.wait(5000));
    QCOMPARE(partially.count(), 0);
    QCOMPARE(submissionModelColumn(model, SubmissionModel::StateColumn), QStringList{"Rejected (   5)"});
    QCOMPARE(model.succeededCount(), 0);
}

void TestSubmissionModel::replacingOnOverlappingDevices()
{
    // The old controller lives on amps 0 and 1, the new one on 1 and the third.
    Pxa::Device *a = m_amps.at(0).get();
    Pxa::Device *b = m_amps.at(1).get();
    Pxa::Device *c = m_refusing.get();
    const QSharedPointer<CusConDefinition> old = gainOver("Hall", {a, b});
    DeviceSyncer *oldSyncer = install(old, {a, b});
    QVERIFY(oldSyncer);

    SubmissionModel model(m_manager.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy finished(&model, &SubmissionModel::submissionFinished);
    QSignalSpy removed(&model, &SubmissionModel::removeOldVersionFinished);
    QSignalSpy removeFailed(&model, &SubmissionModel::removeOldVersionFailed);
    QSignalSpy valuesDone(&model, &SubmissionModel::valueSubmissionFinished);
    const QSharedPointer<CusConDefinition> next = gainOver("Hall 2", {b, c});
    model.submitDefinition({b, c}, next);
    QVERIFY(finished.wait(5000));
    model.scheduleRemoveOldVersion(oldSyncer);
    QCOMPARE(model.phase(), SubmissionModel::RemoveOld);
    QVERIFY(removed.wait(5000));
    QCOMPARE(removeFailed.count(), 0);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.devices(), (QList<Pxa::Device *>{b, c, a}));
    QCOMPARE(submissionModelColumn(model, SubmissionModel::StateColumn), (QStringList{"Replaced", "Installed", "Removed"}));
    QCOMPARE(model.replacedCount(), 1);
    QCOMPARE(model.newlyInstalledCount(), 1);
    QCOMPARE(model.removedCount(), 1);
    QVERIFY(!holds(a, old->id()));
    QVERIFY(!holds(b, old->id()));
    QVERIFY(holds(b, next->id()));

    // Values go to the devices of the new controller only.
    Pxa::CusConValues values = next->defaultValues();
    values.ctlValues[0].value = QVariant::fromValue(CusConGainValue(true, -6.0));
    model.submitValues(values);
    QVERIFY(valuesDone.wait(5000));
    QCOMPARE(submissionModelColumn(model, SubmissionModel::StateColumn), (QStringList{"Replaced", "Installed", "Removed"}));
    for (Pxa::Device *device : {b, c}) {
        auto *store = &static_cast<Pxl::Amp2MockDevice *>(device)->cusCons();
        const auto it = store->entries().find(next->id());
        QVERIFY(it != store->entries().end());
        QCOMPARE(it->second.second.ctlValues.value(0).value.value<CusConGainValue>(),
                 CusConGainValue(true, -6.0));
    }

    // Without an old controller the step fails at once and changes nothing.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.scheduleRemoveOldVersion(nullptr);
    QCOMPARE(removeFailed.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(model.rowCount(), 3);
}

void TestSubmissionModel::removingFromOfflineDevice()
{
    Pxa::Device *a = m_amps.at(0).get();
    Pxa::Device *b = m_amps.at(1).get();
    DeviceSyncer *oldSyncer = install(gainOver("Hall", {a, b}), {a, b});
    QVERIFY(oldSyncer);
    m_amps.at(1)->setOnline(false);
    QTRY_VERIFY(!b->isOnline());

    SubmissionModel model(m_manager.get());
    QSignalSpy removed(&model, &SubmissionModel::removeOldVersionFinished);
    QSignalSpy removeFailed(&model, &SubmissionModel::removeOldVersionFailed);
    model.scheduleRemoveOldVersion(oldSyncer);
    QCOMPARE(removeFailed.count(), 0);
    QVERIFY(removeFailed.wait(5000));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 2);
    const int offlineRow = model.devices().indexOf(b);
    QCOMPARE(model.index(offlineRow, SubmissionModel::StateColumn).data().toString(), QStringLiteral("Not Reached"));
    QCOMPARE(model.index(1 - offlineRow, SubmissionModel::StateColumn).data().toString(), QStringLiteral("Removed"));
}

void TestSubmissionModel::nothingToSubmit()
{
    SubmissionModel model(m_manager.get());
    QSignalSpy finished(&model, &SubmissionModel::submissionFinished);
    QSignalSpy failed(&model, &SubmissionModel::submissionFailed);
    QSignalSpy partially(&model, &SubmissionModel::submissionFailedPartially);
    QTest::ignoreMessage(QtWarningMsg, "No devices to install the CusCon on");
    model.submitDefinition({}, gainOver("Hall", {}));
    QCOMPARE(model.rowCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(finished.count() + failed.count() + partially.count(), 0);
}

HALCYRA_TEST_MAIN(TestSubmissionModel)
#include "tst_submissionmodel.moc"
