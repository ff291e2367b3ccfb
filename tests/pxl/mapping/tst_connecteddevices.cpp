// The devices found, as the scenario sees them: one row per device in the
// order found, with the status that says whether it can join the scenario.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QtTest>

#include "pxa/identity/deviceidentity.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"

#include "mappingrig.h"
#include "support/dspdefinitionfiles.h"
#include "support/testmain.h"

using Model = Pxl::SystemConnectedDevicesModel;

// Tests of the table of found devices. The tests that need devices build their own rig, so rows,
// unique ids and libraries do not carry over from one test to the next, and the data rows of
// statuses() do not affect one another.
class TestConnectedDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsInTheOrderFound();
    void statuses_data();
    void statuses();
    void headersAndRoles();
    void newDeviceDataRefreshesTheRow();
    void addingToTheScenarioInstallsTheDevice();
    void devicesModelAddsTheFoundDeviceByDefault();
    void installedDefinitionNeedsCurrentFirmware();
};

namespace {

// Makes a demo device of the given type, owned by the rig and not yet found. Type 176 goes through
// makeAmp2(), which also gives it a firmware version and a live preset; other types keep the
// builder's defaults for both.
Pxa::MockDevice *connectedMake(MappingRig &rig, int deviceType, const QString &name)
{
    if (deviceType == 176)
        return rig.makeAmp2(name);
    Pxl::MockDeviceBuilder builder(rig.registry.get());
    // The type needs 16 bits: 273, used by one of the status rows, does not fit in 8.
    builder.setDeviceTypeId(quint16(deviceType));
    builder.setVendorId(4);
    builder.setName(name);
    rig.devices.push_back(builder.build());
    return rig.devices.back().get();
}

} // namespace

void TestConnectedDevices::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestConnectedDevices::rowsInTheOrderFound()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    Pxa::MockDevice *first = rig.makeAmp2(QStringLiteral("First"));
    Pxa::MockDevice *second = rig.makeAmp2(QStringLiteral("Second"));
    // The first device is found before the model exists and the second after it, so the test
    // covers both ways into the table: taking over what the manager already knows, and following
    // its later finds.
    rig.find(first);
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    // The tester stays attached for the whole test and checks the model's signals and indexes at
    // each change, so a wrong insertion fails here even if the row counts agree.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 4);
    rig.find(second);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.deviceAt(0), first);
    QCOMPARE(model.deviceAt(1), second);
    QCOMPARE(model.rowOfDevice(second), 1);
    // Lookups that miss have fixed answers: -1 for a device without a row, and null for a row past
    // the end, here row 2 of a table with rows 0 and 1.
    QCOMPARE(model.rowOfDevice(nullptr), -1);
    QVERIFY(!model.deviceAt(2));
    // A device found twice keeps its one row.
    model.addDevice(first);
    QCOMPARE(model.rowCount(), 2);
}

void TestConnectedDevices::statuses_data()
{
    // The columns are the input (device type, and whether the scenario already holds the device)
    // and the three things the user sees. inScenario may be true for type 176 alone, because
    // amp2Rows() writes rows of that type.
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("inScenario");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("generic amp2") << 176 << false << "Ready" << "Device is ready to be added to this scenario"
                                  << true;
    // A second-generation amplifier bound to the scenario is installed, too:
    // the scenario holds each unique id once.
    QTest::newRow("amp2 in the scenario") << 176 << true << "Installed" << "Device is already part of this scenario"
                                          << false;
    // The rig's configuration starts without libraries, so no definition can be found for type
    // 141. installedDefinitionNeedsCurrentFirmware() uses the same type with a definition
    // installed.
    QTest::newRow("no definition") << 141 << false << "No DDD" << "No DSP defintion installed for this model"
                                   << false;
    QTest::newRow("extended type without match")
        << 273 << false << "Special Device"
        << "This type of device cannot be added automatically.\nManually add it to the project, then use "
           "\"Identify\"."
        << false;
}

void TestConnectedDevices::statuses()
{
    QFETCH(int, deviceType);
    QFETCH(bool, inScenario);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, enabled);
    MappingRig rig;
    // The device is made before the database is opened because the scenario row needs its unique
    // id. The model comes last and must work out the status from both sides at once.
    Pxa::MockDevice *device = connectedMake(rig, deviceType, QStringLiteral("Unit"));
    rig.find(device);
    QVERIFY(rig.open(inScenario ? rig.amp2Rows(4, QStringLiteral("Unit"), device->uniqueId()) : QStringList()));
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex status = model.index(0, Model::StatusColumn);
    QCOMPARE(status.data().toString(), text);
    QCOMPARE(status.data(Qt::ToolTipRole).toString(), toolTip);
    // The enabled flag is checked in the status and the name column, since a device that cannot
    // join has to look disabled beyond the cell that gives the reason.
    QCOMPARE(bool(model.flags(status) & Qt::ItemIsEnabled), enabled);
    QCOMPARE(bool(model.flags(model.index(0, Model::NameColumn)) & Qt::ItemIsEnabled), enabled);
}

void TestConnectedDevices::headersAndRoles()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Stage Left"));
    rig.find(device);
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    QStringList headers;
    // The loop runs to columnCount(), so a column added or removed changes the length of the list
    // and fails the comparison, too.
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Name", "Type", "Connection", "Status"}));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Stage Left"));
    QCOMPARE(model.index(0, 2).data().toString(), Pxl::deviceConnectionText(device));
    QVERIFY(!model.index(0, 1).data().toString().isEmpty());
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).toString().isEmpty());
    // Only a GUI measures the width of 14 characters.
    QCOMPARE(model.index(0, 1).data(Qt::SizeHintRole).isValid(),
             qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr);
    QVERIFY(!model.index(0, 0).data(Qt::SizeHintRole).isValid());
    // The user role hands out the device pointer itself, read here from the status column, so a
    // view can get from an index to the device without knowing the row order.
    QCOMPARE(model.index(0, 3).data(Qt::UserRole).value<Pxa::Device *>(), device);
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
}

void TestConnectedDevices::newDeviceDataRefreshesTheRow()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(device);
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    // The spy is made after the model has taken in the device, so it records the refresh and not
    // the insertion of the row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // This is an expectation as well as a filter: QtTest fails the test if the message does not
    // arrive before the test ends.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Received device data for")));
    emit device->deviceDataChanged(device);
    bool wholeRow = false;
    // The refresh may come as several signals. It is enough that one of them spans row 0 from
    // column 0 to column 3; a signal for a single cell leaves wholeRow as it was.
    for (const QList<QVariant> &args : changed) {
        const QModelIndex from = args.at(0).toModelIndex();
        const QModelIndex to = args.at(1).toModelIndex();
        wholeRow |= from.row() == 0 && to.row() == 0 && from.column() == 0 && to.column() == 3;
    }
    QVERIFY(wholeRow);
}

void TestConnectedDevices::addingToTheScenarioInstallsTheDevice()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Front"));
    rig.find(device);
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Ready"));

    // The devices model's add operation, as the program hands it in: here a
    // row of the scenario and a reload.
    QList<QVariantList> generic;
    // Records calls of the other operation, so that a second-generation amplifier sent down that
    // path is noticed; the list has to stay empty.
    QList<QVariantList> other;
    Pxl::DeviceMapper::DeviceAdditions additions;
    additions.addAmplifier = [&](int type, quint32 uid, quint16 modelId, quint8 vendor, const QString &name,
                                 const Pxa::PresetInfoList::Index &) {
        // The arguments are recorded before the database is touched, so they can be compared even
        // if a statement fails.
        generic << QVariantList{type, uid, modelId, vendor, name};
        QSqlQuery query(rig.scenario->database());
        // The statements run one at a time and in order, the dsp row 107 before the device row 7
        // that names it. A failing QVERIFY2 leaves just the lambda: the reload is then skipped and
        // the test goes on to the checks below.
        for (const QString &statement : rig.amp2Rows(7, name, uid))
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        // The rows were written past the models, so the reload is what makes the new amplifier
        // object appear and lets the mapper bind it.
        rig.scenario->reloadModels();
    };
    additions.addDeviceAmplifier = [&](int type, quint32 uid, quint16 modelId, quint8 vendor, const QString &name,
                                       const Pxa::PresetInfoList::Index &) {
        other << QVariantList{type, uid, modelId, vendor, name};
    };
    model.mapper()->setDeviceAdditions(additions);
    model.addToScenario(0);
    QCOMPARE(generic.size(), 1);
    // The type, model id 1 and vendor 4 agree with the values amp2Rows() stores, so the row
    // written in the lambda describes the device that was offered.
    QCOMPARE(generic.first(), (QVariantList{176, device->uniqueId(), quint16(1), quint8(4), QStringLiteral("Front")}));
    QVERIFY(other.isEmpty());
    // value(0) gives null for an empty list, so a missing object is reported by the next line
    // instead of crashing the test.
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(object);
    // No device is found again after the reload: the mapper binds the new object to a device it
    // already knew, and the status follows from "Ready" to "Installed".
    QCOMPARE(model.mapper()->onlineDeviceFor(object), device);
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Installed"));
    QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEnabled));
}

// Without operations handed in, the mapper adds through the scenario's own
// devices model: a second-generation amplifier object bound to the device,
// stored with its identity.
void TestConnectedDevices::devicesModelAddsTheFoundDeviceByDefault()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    Pxa::MockDevice *device = rig.makeAmp2(QStringLiteral("Stage Left"));
    rig.find(device);
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Ready"));
    model.addToScenario(0);
    const QList<Pxl::Amplifier2Object *> objects = rig.scenario->devicesModel()->amplifier2Objects();
    // open() with no rows leaves no amplifier in the scenario, so the one object here comes from
    // addToScenario().
    QCOMPARE(objects.size(), 1);
    // The two values are read back through the object's columns, the unique id from the dsp row
    // and the name from the device row, which shows that both rows were written.
    QCOMPARE(objects.first()->value(QStringLiteral("dsp.unique_id")).toUInt(), device->uniqueId());
    QCOMPARE(objects.first()->value(QStringLiteral("name")).toString(), QStringLiteral("Stage Left"));
    QCOMPARE(model.mapper()->onlineDeviceFor(objects.first()), device);
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Installed"));
}

// A first-generation amplifier whose definition is installed is ready only
// with current firmware; before 1.0.3.3 it needs an update first.
void TestConnectedDevices::installedDefinitionNeedsCurrentFirmware()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    auto make = [&rig](const QString &name, quint8 patch) {
        Pxl::MockDeviceBuilder builder(rig.registry.get());
        builder.setDeviceTypeId(141);
        builder.setVendorId(4);
        builder.setFirmwareVersion(1, 0, patch, 2);
        builder.setName(name);
        rig.devices.push_back(builder.build());
        return rig.devices.back().get();
    };
    Pxa::MockDevice *old = make(QStringLiteral("Old"), 3);
    Pxa::MockDevice *current = make(QStringLiteral("Current"), 4);
    const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(old);
    // Both amplifiers have the same identity although their firmware differs, so the one
    // definition written below serves both, and a difference in status can come from the firmware
    // alone.
    QCOMPARE(Pxa::deviceIdentityOf(current), identity);

    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("builtin"))));
    HalcyraTest::DspDefinitionSpec spec;
    // The definition is written for the identity read from the device, not for fixed numbers, so
    // it still matches if the builder's defaults change.
    spec.vendor = identity.vendor;
    spec.deviceType = identity.deviceTypeId;
    spec.modelId = identity.firstModelId();
    QString error;
    QVERIFY2(HalcyraTest::writeDspDefinition(*rig.registry, folder.filePath(QStringLiteral("builtin/fixture.ddd")), spec,
                                             &error),
             qPrintable(error));
    Pxl::DspLibrary definitions(rig.registry.get(), QDir(folder.filePath(QStringLiteral("data"))),
                                QDir(folder.filePath(QStringLiteral("builtin"))));
    // Without this check a definition that failed to load would show up later as a wrong status
    // text, which is harder to trace.
    QVERIFY(definitions.indexOf(identity.toString()) >= 0);
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.dspDefinitions = &definitions;
    // The libraries are in place before the devices are found and the model is built, so the first
    // status already takes the definition into account.
    rig.configuration->setLibraries(libraries);

    rig.find(old);
    rig.find(current);
    Model model(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    // The row is looked up by device, so the status checks do not depend on the order of the finds
    // above.
    const QModelIndex oldStatus = model.index(model.rowOfDevice(old), Model::StatusColumn);
    QCOMPARE(oldStatus.data().toString(), QStringLiteral("FW Too Old"));
    QCOMPARE(oldStatus.data(Qt::ToolTipRole).toString(), QStringLiteral("The device needs a firmware update"));
    QVERIFY(!(model.flags(oldStatus) & Qt::ItemIsEnabled));
    const QModelIndex currentStatus = model.index(model.rowOfDevice(current), Model::StatusColumn);
    QCOMPARE(currentStatus.data().toString(), QStringLiteral("Ready"));
    QVERIFY(model.flags(currentStatus) & Qt::ItemIsEnabled);
    // The rig was declared first and outlives the local definitions, and the configuration was
    // given a plain pointer to them. It is cleared here before they are destroyed.
    rig.configuration->setLibraries({});
}

HALCYRA_TEST_MAIN(TestConnectedDevices)
#include "tst_connecteddevices.moc"
