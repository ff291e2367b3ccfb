/*
 * Drives simulated devices end to end. A builder turns a device type id or an in-memory SQLite
 * project into a MockDevice, requests are sent to it through its command factories, and the
 * answers are compared with the device's own state. Answers arrive through the event loop, so a
 * request whose end matters is registered with an Outcome, and WAIT_FOR then spins the loop until
 * it has finished or failed. One registry, made in initTestCase, serves all tests.
 * builderMakesEachKindWithItsOwnId has to stay the first test that builds a device, because it
 * expects the first ids of the process.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cmath>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/devices/renamepresetrequest.h"
#include "pxa/identity/identityerrors.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/livecmd.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievecuscondefinitionrequest.h"
#include "pxa/request/retrievecusconlistrequest.h"
#include "pxa/request/retrievecusconvaluesrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/request/submitcusconvaluerequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/bsamockdevice.h"
#include "pxl/demodevices/demoprojectscript.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/demodevices/mockdevicelistmodel.h"
#include "pxl/demodevices/demodeviceerrors.h"
#include "pxl/demodevices/zormockdevice.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using namespace Pxl;
using Index = PresetInfoList::Index;

// Waits until the request has ended one way or the other.
#define WAIT_FOR(outcome) QTRY_COMPARE_WITH_TIMEOUT((outcome).finished + (outcome).failed, 1, 5000)

namespace {

// A request of one hand-made version-2 command (type, REQ, payload, block).
SimpleCommandRequest *rawCommand(Device *device, quint8 type, bool read, const QByteArray &payload,
                                 const QByteArray &block = {})
{
    // The cast below is unchecked, so the device has to speak protocol version 2. The lambda
    // copies its arguments and therefore does not depend on the caller's variables when the
    // request calls it.
    auto *request = new SimpleCommandRequest(device, [=](AbstractDeviceCommandFactory *factory) {
        BasicHeader h;
        h.setType(type);
        h.setFlag(BasicHeader::EXP);
        // The callers in these tests pass false, which leaves REQ cleared and makes the command a
        // write.
        h.setFlag(BasicHeader::REQ, read);
        h.appendPayload(payload);
        return static_cast<V2DeviceCommandFactory *>(factory)->commandsPerComponent(h, block);
    });
    // Callers register their Outcome after this send. That works because the answer comes later
    // from the event loop; an answer delivered inside send() would be missed.
    request->send();
    return request;
}

// The preset type a kind of demo device runs and the slot a test stores a preset in.
struct Kind
{
    quint16 deviceType;
    int presetType;
    Index slot;
};

// The second Index argument marks a user slot, as Index(0, true, 0) does beside its base Index(0,
// false, 0) in the ZOR user preset test. The slot numbers are all non-zero, so an answer fixed at
// slot 0 cannot pass by accident.
const Kind kinds[] = {
    {176, 4001, Index(3, true, 0)},
    {132, 6500, Index(2, false, 0)},
    {273, 252, Index(1, false, 0)},
};

} // namespace

class TestDemoDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void builderMakesEachKindWithItsOwnId();
    void builderRefusesUnknownKinds();
    void builderRecordStaysWithTheBuilder();
    void builderMakesAZorDeviceFromTheDemoProject();
    void projectWithoutSettingsRunsAsAnUnknownType();
    void xmlPresetsOfAProjectAreStoredInListOrder();
    void projectWithABrokenPresetGivesNoPresets();
    void binaryPresetsOfAProjectWinOverItsXmlPresets();
    void deviceDataIsReadThroughTheRequest_data();
    void deviceDataIsReadThroughTheRequest();
    void presetsAreStoredListedReadRecalledRenamedAndErased_data();
    void presetsAreStoredListedReadRecalledRenamedAndErased();
    void reorderingIsRefused_data();
    void reorderingIsRefused();
    void liveCommandsChangeTheLivePreset_data();
    void liveCommandsChangeTheLivePreset();
    void monitoringDataIsInRange_data();
    void monitoringDataIsInRange();
    void outputLevelsFollowTheRouting_data();
    void outputLevelsFollowTheRouting();
    void unknownCommandsAreRefusedWithBadRequest_data();
    void unknownCommandsAreRefusedWithBadRequest();
    void customControllersAreStoredAndReadBack_data();
    void customControllersAreStoredAndReadBack();
    void removingACustomControllerKeepsItsEffect();
    void customControllerLiveCommands();
    void zorUserPresetsAreAppliedToTheirBase();
    void zorInputsAndMasterGainAreDeviceData();
    void bsaEncoderSelectsThePresetOfItsGroup();
    void passwordHashIsNeverLogged();
    void listModelOwnsItsDevices();

private:
    std::unique_ptr<MockDevice> build(quint16 type);

    // Builders receive this as a raw pointer. The devices are locals of the tests, so the registry
    // outlives them.
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestDemoDevices::initTestCase()
{
    // The ":/" prefix is Qt's resource system, so this directory is compiled into the test and
    // does not depend on the working directory.
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Builds a device from the builder's defaults with just the type changed. The result is used
// without a null check: build() reports an unknown type by throwing, as builderRefusesUnknownKinds
// shows. The short response delay keeps the many request round trips quick.
std::unique_ptr<MockDevice> TestDemoDevices::build(quint16 type)
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(type);
    std::unique_ptr<MockDevice> device = builder.build();
    device->setResponseDelay(1);
    return device;
}

void TestDemoDevices::builderMakesEachKindWithItsOwnId()
{
    // The first devices of the process take the first ids, whatever their kind.
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    const auto amp2 = builder.build();
    builder.setDeviceTypeId(273);
    const auto bsa = builder.build();
    builder.setDeviceTypeId(132);
    const auto zor = builder.build();
    // Ids count upward from 0xFFFF0000 in build order, here 176, 273, 132. A device built earlier
    // in the process would shift all three numbers.
    QCOMPARE(amp2->uniqueId(), 0xFFFF0000u);
    QCOMPARE(bsa->uniqueId(), 0xFFFF0001u);
    QCOMPARE(zor->uniqueId(), 0xFFFF0002u);

    QVERIFY(qobject_cast<Amp2MockDevice *>(amp2.get()));
    QVERIFY(qobject_cast<BsaMockDevice *>(bsa.get()));
    auto *z = qobject_cast<ZorMockDevice *>(zor.get());
    QVERIFY(z);
    // The device type decides the preset type of the live preset: 132 runs 6500, 273 runs 252 and
    // 176 runs 4001, the same pairs as in the kinds table.
    QCOMPARE(z->livePreset()->presetTypeId(), 6500);
    QCOMPARE(qobject_cast<BsaMockDevice *>(bsa.get())->livePreset()->presetTypeId(), 252);
    QCOMPARE(qobject_cast<Amp2MockDevice *>(amp2.get())->livePreset()->presetTypeId(), 4001);

    // Type locks and the second-generation amplifier's own hardware option.
    QCOMPARE(amp2->deviceData().typeLockBits(), quint16(1));
    QCOMPARE(bsa->deviceData().typeLockBits(), quint16(1));
    QCOMPARE(zor->deviceData().typeLockBits(), quint16(0));
    QVERIFY(amp2->deviceData().hardwareOptions() & 1u);
    // Nothing but the type was set on this builder, so version, name and vendor are the builder's
    // defaults.
    QCOMPARE(zor->deviceData().firmwareVersion().toString(), QStringLiteral("0.9.10.0"));
    QCOMPARE(zor->deviceData().name(), QStringLiteral("Demo Device"));
    QCOMPARE(int(zor->deviceData().vendorId()), 1);
    // value(0) gives an empty array when there is no extension element, so a missing element shows
    // up as a size mismatch instead of an out-of-range access.
    QCOMPARE(amp2->deviceDataExtensions().value(0).size(), 126);
    QCOMPARE(bsa->deviceDataExtensions().value(0).size(), 116);
    QCOMPARE(zor->deviceDataExtensions().value(0).size(), 126);

    // Every other type with a preset type is a ZOR device running that type,
    // also one whose outputs have no special-output flag.
    builder.setDeviceTypeId(64);
    const auto other = builder.build();
    auto *o = qobject_cast<ZorMockDevice *>(other.get());
    QVERIFY(o);
    QCOMPARE(o->livePreset()->presetTypeId(), 6401);
}

void TestDemoDevices::builderRefusesUnknownKinds()
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(999);
    try {
        builder.build();
        // Reached when build() returned normally. QFAIL leaves the test function, so the
        // expectation in the handler cannot be skipped unnoticed.
        QFAIL("an unknown device type was built");
    } catch (const UnknownDemoDeviceType &e) {
        QCOMPARE(e.message(), QStringLiteral("No demo device for device type 999"));
    }
    // The name is checked as soon as it is set, before any build. The limit is below 40: the
    // project test shows that 32 characters are already too many.
    QVERIFY_EXCEPTION_THROWN(builder.setName(QString(40, QLatin1Char('x'))), IllegalDeviceName);
}

void TestDemoDevices::builderRecordStaysWithTheBuilder()
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setFirmwareVersion(200, 1, 2, 3);
    builder.setName(QStringLiteral("Left"));
    const auto first = builder.build();
    // The option bit that type 176 gets is set in the device's own record. The builder's record
    // stays as it was, so a later build of another type does not inherit the bit.
    QVERIFY(!(builder.deviceData().hardwareOptions() & 1u));
    builder.setName(QStringLiteral("Right"));
    const auto second = builder.build();
    // Checked after the builder was renamed and used again, which proves that the first device
    // holds a copy of the record and not a reference to it.
    QCOMPARE(first->deviceData().name(), QStringLiteral("Left"));
    QCOMPARE(second->deviceData().name(), QStringLiteral("Right"));
    // A major version above 127 packs without a sign.
    QCOMPARE(second->deviceData().firmwareVersion().toString(), QStringLiteral("200.1.2.3"));
}

void TestDemoDevices::builderMakesAZorDeviceFromTheDemoProject()
{
    // A named connection keeps this database apart from Qt's default connection and from those of
    // the other tests. A ":memory:" database lasts as long as its connection is open, so the
    // script and the builder have to share this one.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QVERIFY(DemoProjectScript::run(db, QStringLiteral(":/demo/demo/demo_project.sql")));
    {
        // The inner scope ends the life of the builder and the device before the connection is
        // closed and removed below.
        MockDeviceBuilder builder(m_registry.get());
        const std::unique_ptr<ZorMockDevice> device = builder.buildFromProject(db);
        device->setResponseDelay(1);
        const DeviceData data = device->deviceData();
        QCOMPARE(data.name(), QStringLiteral("Demo Amplifier"));
        QCOMPARE(int(data.deviceTypeId()), 132);
        QCOMPARE(data.hardwareOptions(), quint32(0b1101)); // analog 2, Dante, project
        QCOMPARE(data.firmwareVersion().toString(), QStringLiteral("1.0.6.0"));
        QCOMPARE(int(data.vendorId()), 1);
        QCOMPARE(data.typeLockBits(), quint16(0));

        // The preset is stored at slot 0 and recalled; the input selection and
        // the model record arrive through the demo device's link.
        QTRY_COMPARE_WITH_TIMEOUT(device->deviceDataExtensions().value(0).at(2), char(1), 5000);
        // The element starts with a 4-byte input record and a 6-byte master gain record, so the
        // model record begins at byte 10. Its tag and length take two bytes, which puts the 11
        // characters of the name at byte 12.
        QTRY_COMPARE_WITH_TIMEOUT(device->deviceDataExtensions().value(0).mid(10 + 2, 11), QByteArray("Demo Line 8"),
                                  5000);
        // Taken after both waits, so that the input selection and the model record have already
        // arrived.
        const QByteArray element = device->deviceDataExtensions().value(0);
        // The model id is at byte 26 of the model record, byte 36 of the element. The quint8 cast
        // keeps values above 127 positive where char is signed.
        QCOMPARE(int(quint8(element.at(10 + 26))), 7);
        QCOMPARE(device->livePreset()->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Stage"));
        QCOMPARE(device->activePreset(), Index(0, false, 0));
    }
    // The handle is emptied before removeDatabase because Qt warns, and leaves queries unusable,
    // when a connection is removed while a QSqlDatabase object still refers to it.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));
}

void TestDemoDevices::projectWithoutSettingsRunsAsAnUnknownType()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE demo_devices (id INTEGER, name TEXT, has_analog2 INTEGER, "
                                  "has_aes INTEGER, has_dante INTEGER);")));
    // A name of 32 characters is not a device name: the builder's stays.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO demo_devices VALUES (1, '%1', 0, 1, 0);").arg(QString(32, 'n'))));
    {
        MockDeviceBuilder builder(m_registry.get());
        const std::unique_ptr<ZorMockDevice> device = builder.buildFromProject(db);
        const DeviceData data = device->deviceData();
        QCOMPARE(data.name(), QStringLiteral("Demo Device"));
        QCOMPARE(int(data.deviceTypeId()), 0);
        QCOMPARE(data.firmwareVersion().toString(), QStringLiteral("1.0.0.0"));
        QCOMPARE(int(data.vendorId()), 255);
        // Bit 0 is the second analog input, bit 1 AES, bit 2 Dante and bit 3 marks a project. The
        // row has AES alone, so bits 1 and 3 give 0b1010; the demo project's 0b1101 is the
        // opposite choice of inputs.
        QCOMPARE(data.hardwareOptions(), quint32(0b1010));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

namespace {

// A designer project in memory: its demo device and settings, and the presets
// table with the given rows (name, stored xml, pos).
struct ProjectFixture
{
    QSqlDatabase db;
    // Kept apart from db because the destructor needs the name after it has emptied the handle.
    QString connection;

    // The name has to differ from that of any connection still in use: addDatabase replaces an
    // existing connection of the same name.
    explicit ProjectFixture(const QString &name)
        : connection(name)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE demo_devices (id INTEGER PRIMARY KEY, name TEXT, has_analog2 INTEGER, "
                              "has_aes INTEGER, has_dante INTEGER);"));
        q.exec(QStringLiteral("INSERT INTO demo_devices VALUES (1, 'DEMO', 1, 1, 1);"));
        q.exec(QStringLiteral("CREATE TABLE project_settings (id INTEGER PRIMARY KEY, file_version INTEGER, "
                              "device_type_id INTEGER, vendor_id INTEGER, model_id INTEGER, model_name TEXT);"));
        // These settings make the project a type 132 device, which is why the presets stored in it
        // are of type 6500.
        q.exec(QStringLiteral("INSERT INTO project_settings VALUES (1, 8, 132, 1, 7, 'Line');"));
        q.exec(QStringLiteral("CREATE TABLE presets (id INTEGER PRIMARY KEY, name TEXT NOT NULL, xml TEXT NOT NULL, "
                              "pos INTEGER);"));
    }
    ~ProjectFixture()
    {
        // Close, empty the handle, then remove: the same order as in the other project tests. A
        // test declares its fixture before the models, builders and devices that use it, so these
        // are destroyed before this runs.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }
    // Returns the result of the insert so that the caller can check it with QVERIFY. The id and
    // pos are given separately, which lets a test make list order differ from insertion order.
    bool addPreset(int id, const QString &name, const QByteArray &xml, int pos)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO presets (id, name, xml, pos) VALUES (?, ?, ?, ?);"));
        q.addBindValue(id);
        q.addBindValue(name);
        // A QByteArray is bound as a blob, and SQLite keeps it as one although the column is
        // declared TEXT. Enciphered bytes that are not valid text therefore come back unchanged.
        q.addBindValue(xml);
        q.addBindValue(pos);
        return q.exec();
    }
};

// The names of the device's stored presets, read through its preset-list syncer.
QStringList storedNames(ZorMockDevice *device)
{
    // A failed or timed-out request gives the single entry "<failed>", so it cannot be mistaken
    // for a device that holds no presets, which gives an empty list.
    Outcome o;
    watch(device->presetListSyncer->retrievePresetList(), o);
    // WAIT_FOR and QCOMPARE expand to a plain return on failure and so do not fit a function with
    // a result; qWaitFor reports by its return value instead.
    if (!QTest::qWaitFor([&] { return o.finished + o.failed == 1; }, 5000) || o.finished != 1)
        return {QStringLiteral("<failed>")};
    QStringList names;
    const PresetInfoList &list = device->presetListSyncer->presetList();
    for (const PresetInfoList::Entry &entry : list.entries())
        names << entry.name;
    return names;
}

} // namespace

void TestDemoDevices::xmlPresetsOfAProjectAreStoredInListOrder()
{
    ProjectFixture project(QStringLiteral("xmlpresets"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(6500));
    // This name is not expected anywhere below: the name column of the table replaces it when a
    // preset is loaded.
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Own name"));
    // One row plain, one enciphered; the list order is pos, not id.
    QVERIFY(project.addPreset(1, QStringLiteral("Second"), presetToXmlBytes(preset.get()), 1));
    // Inserted second but with pos 0, so it has to become row 0 of the model and slot 0 of the
    // device.
    QVERIFY(project.addPreset(2, QStringLiteral("First"), encodeStoredPresetXml(*preset), 0));

    PresetListSqlModel model(QStringLiteral("presets"), m_registry.get(), {}, nullptr, project.db);
    QVERIFY(model.select());
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.allRowsValid());
    // Both rows were written from the same preset, so after deciphering the stored texts have to
    // be equal.
    QCOMPARE(model.xmlAt(0), model.xmlAt(1));
    QCOMPARE(model.presetCopyAt(0, true)->value(TIAddr{"device", "name"}).toString(), QStringLiteral("First"));

    MockDeviceBuilder builder(m_registry.get());
    const std::unique_ptr<ZorMockDevice> device = builder.buildFromProject(project.db);
    device->setResponseDelay(1);
    // The list request follows the submissions that the builder started, so its answer already
    // contains both presets.
    QCOMPARE(storedNames(device.get()), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    // The builder recalls the first preset in list order. The recall is a request as well and may
    // finish after buildFromProject has returned, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(device->activePreset(), Index(0, false, 0), 5000);
    QCOMPARE(device->livePreset()->value(TIAddr{"device", "name"}).toString(), QStringLiteral("First"));
}

// One broken row is enough to drop all presets of the project: "Good" could be read by itself, yet
// it is not stored either.
void TestDemoDevices::projectWithABrokenPresetGivesNoPresets()
{
    ProjectFixture project(QStringLiteral("broken"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(6500));
    QVERIFY(project.addPreset(1, QStringLiteral("Good"), encodeStoredPresetXml(*preset), 0));
    // Bytes that are neither XML nor a blob of the pass phrase.
    QVERIFY(project.addPreset(2, QStringLiteral("Bad"), QByteArray(48, 'x'), 1));

    MockDeviceBuilder builder(m_registry.get());
    // The expected messages are announced before the build because they are logged while it runs.
    // QtTest also fails the test when an announced message does not appear. Row 1 is the
    // zero-based list position of "Bad".
    QTest::ignoreMessage(QtWarningMsg, "CRC mismatch. Preset is corrupted.");
    QTest::ignoreMessage(QtCriticalMsg, "Failed to parse preset at row 1");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                            "^Project file used for MockDevice :memory: contains broken presets\\. "
                                            "Ignoring\\.$")));
    const std::unique_ptr<ZorMockDevice> device = builder.buildFromProject(project.db);
    device->setResponseDelay(1);
    // Taken before the event loop has run. The comparison at the end would show a device data
    // write that was still on its way at this point.
    const QVector<QByteArray> extensions = device->deviceDataExtensions();
    // Only the live preset: nothing stored, nothing recalled, no device data
    // written (the list request is answered after anything sent before it).
    QCOMPARE(storedNames(device.get()), QStringList());
    // Slot 255 stands for no stored preset being active.
    QCOMPARE(device->activePreset(), Index(255, false, 0));
    QCOMPARE(device->deviceDataExtensions(), extensions);
}

void TestDemoDevices::binaryPresetsOfAProjectWinOverItsXmlPresets()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("both"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QVERIFY(DemoProjectScript::run(db, QStringLiteral(":/demo/demo/demo_project.sql")));
    {
        std::unique_ptr<DPreset> preset(m_registry->createPreset(6500));
        QSqlQuery q(db);
        // Adds an XML preset to a project whose script already provides the preset "Stage". The id
        // is left for SQLite to assign.
        q.prepare(QStringLiteral("INSERT INTO presets (name, xml, pos) VALUES ('Xml', ?, 0);"));
        q.addBindValue(encodeStoredPresetXml(*preset));
        QVERIFY(q.exec());
        MockDeviceBuilder builder(m_registry.get());
        const std::unique_ptr<ZorMockDevice> device = builder.buildFromProject(db);
        device->setResponseDelay(1);
        // Just the script's own preset is stored. The XML row is ignored as a whole and not
        // appended after it.
        QCOMPARE(storedNames(device.get()), QStringList{QStringLiteral("Stage")});
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("both"));
}

void TestDemoDevices::deviceDataIsReadThroughTheRequest_data()
{
    QTest::addColumn<int>("type");
    for (const Kind &k : kinds)
        QTest::newRow(QByteArray::number(k.deviceType).constData()) << int(k.deviceType);
}

void TestDemoDevices::deviceDataIsReadThroughTheRequest()
{
    QFETCH(int, type);
    const auto device = build(quint16(type));
    auto *request = new RetrieveDeviceDataRequest(device.get());
    DeviceData read;
    QVector<QByteArray> extensions;
    // The results are copied while the finished signal is handled, so nothing is read from the
    // request after the wait. The connection is made before send() so that the signal cannot be
    // missed.
    connect(request, &AbstractRequest::finished, [&]() {
        read = request->deviceData();
        extensions = request->deviceDataExtensions();
    });
    Outcome o;
    watch(request, o);
    request->send();
    WAIT_FOR(o);
    QCOMPARE(o.finished, 1);
    // Comparing the raw entry covers each byte of it, including fields that no other check here
    // reads.
    QCOMPARE(QByteArray(read.firstEntry(), DeviceData::EntrySize),
             QByteArray(device->deviceData().firstEntry(), DeviceData::EntrySize));
    QCOMPARE(extensions, device->deviceDataExtensions());
    QCOMPARE(read.name(), QStringLiteral("Demo Device"));
}

void TestDemoDevices::presetsAreStoredListedReadRecalledRenamedAndErased_data()
{
    QTest::addColumn<int>("kind");
    // The bound is the number of entries in kinds. A kind added to the table is not tested until
    // this number grows with it.
    for (int i = 0; i < 3; ++i)
        QTest::newRow(QByteArray::number(kinds[i].deviceType).constData()) << i;
}

// The blocks form one sequence and cannot be reordered: each relies on what the one before left in
// the device, from the stored preset through recall and rename to the empty slot at the end. The
// braces give each step a fresh Outcome, whose counters start anew.
void TestDemoDevices::presetsAreStoredListedReadRecalledRenamedAndErased()
{
    QFETCH(int, kind);
    const Kind &k = kinds[kind];
    const auto device = build(k.deviceType);
    PresetListSyncer *syncer = device->presetListSyncer;

    std::unique_ptr<DPreset> preset(m_registry->createPreset(k.presetType));
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Stage"));
    {
        Outcome o;
        watch(syncer->submitPresetAt(preset.get(), k.slot, false), o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
    }
    {
        Outcome o;
        watch(syncer->retrievePresetList(), o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        // Position and slot are different numbers. The preset is the sole entry, so it is at
        // position 0 although its slot is 3, 2 or 1.
        QCOMPARE(syncer->presetList().positionOf(k.slot), 0);
        QCOMPARE(syncer->presetList().nameAt(0), QStringLiteral("Stage"));
    }
    {
        Outcome o;
        auto *request = syncer->retrievePreset(k.slot);
        QString name;
        // A missing preset gives "?" instead of a null access, and the name comparison below then
        // fails.
        connect(request, &AbstractRequest::finished,
                [&]() { name = request->preset() ? request->preset()->value(TIAddr{"device", "name"}).toString() : "?"; });
        watch(request, o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        QCOMPARE(name, QStringLiteral("Stage"));
    }
    {
        Outcome o;
        watch(syncer->recallPreset(k.slot, 0), o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        Outcome active;
        auto *query = syncer->retrieveActivePreset();
        Index idx;
        // Starts as true so that the check below passes only if the handler really stored false.
        bool dirty = true;
        connect(query, &AbstractRequest::finished, [&]() {
            idx = query->idx();
            dirty = query->dirty();
        });
        watch(query, active);
        WAIT_FOR(active);
        QCOMPARE(active.finished, 1);
        // The index and flag come from a separate query, so this tests what the device reports
        // after the recall and not what the recall request assumed.
        QCOMPARE(idx, k.slot);
        QVERIFY(!dirty);
    }
    {
        Outcome o;
        // This request is not sent explicitly here, unlike the simple command requests, which need
        // a call of send().
        watch(new RenamePresetRequest(device.get(), k.slot, QStringLiteral("Hall")), o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        Outcome list;
        // The list is fetched again so that the new name comes from the device.
        watch(syncer->retrievePresetList(), list);
        WAIT_FOR(list);
        QCOMPARE(syncer->presetList().nameAt(0), QStringLiteral("Hall"));
    }
    {
        Outcome o;
        watch(syncer->erasePreset(k.slot, true, 0), o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        Outcome list;
        watch(syncer->retrievePresetList(), list);
        WAIT_FOR(list);
        QCOMPARE(syncer->presetList().entries().size(), 0);
    }
    {
        // Recalling the empty slot is refused and leaves the live preset alone.
        Outcome o;
        watch(syncer->recallPreset(k.slot, 0), o);
        WAIT_FOR(o);
        QCOMPARE(o.failed, 1);
        // A values read of an unknown custom controller gets the same code 2.
        QCOMPARE(o.errorCode, 2);
    }
}

void TestDemoDevices::reorderingIsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("warning");
    // The second-generation amplifier refuses as an internal error; the ZOR
    // device answers with its error flag only.
    QTest::newRow("176") << 176 << int(AbstractRequest::Rejected) << 5
                         << QStringLiteral("Preset reordering not implemented.");
    // A reason of -1 means that no particular outcome is expected; the test then checks just that
    // the request ends.
    QTest::newRow("132") << 132 << -1 << -1 << QStringLiteral("Preset reordering not implemented.");
}

void TestDemoDevices::reorderingIsRefused()
{
    QFETCH(int, type);
    QFETCH(int, reason);
    QFETCH(int, code);
    QFETCH(QString, warning);
    const auto device = build(quint16(type));
    QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    Outcome o;
    watch(rawCommand(device.get(), 3, false, QByteArray(4, '\0'), QByteArray("\x01\x02", 2)), o);
    WAIT_FOR(o);
    // In the -1 case the request may count as finished or as failed. WAIT_FOR still guarantees
    // that the device answered and did not leave it open.
    if (reason < 0) {
        QCOMPARE(o.finished + o.failed, 1);
    } else {
        QCOMPARE(o.failed, 1);
        QCOMPARE(int(o.reason), reason);
        QCOMPARE(o.errorCode, code);
    }
}

void TestDemoDevices::liveCommandsChangeTheLivePreset_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    // Each address has to exist in the default live preset of its type; the test verifies that
    // before it reads the old value.
    QTest::newRow("176") << 176 << QStringLiteral("/device/input[1]/gain");
    QTest::newRow("132") << 132 << QStringLiteral("/device/input[0]/gain");
    QTest::newRow("273") << 273 << QStringLiteral("/device/output[0]/gain");
}

void TestDemoDevices::liveCommandsChangeTheLivePreset()
{
    QFETCH(int, type);
    QFETCH(QString, address);
    const auto device = build(quint16(type));
    const TIAddr addr = TIAddr::fromString(address);
    // Picks the accessor by the device's class, with the beam-steering device as the remaining
    // case. It is called anew for each look, so the check after the command reads the current live
    // preset and not a pointer taken earlier.
    auto live = [&]() -> const DPreset * {
        if (auto *a = qobject_cast<Amp2MockDevice *>(device.get()))
            return a->livePreset();
        if (auto *z = qobject_cast<ZorMockDevice *>(device.get()))
            return z->livePreset();
        return qobject_cast<BsaMockDevice *>(device.get())->livePreset();
    };
    QVERIFY(live()->exists(addr));
    const QVariant before = live()->value(addr);
    // A group of two records: the first one a missing address on the second-generation
    // amplifier would stop at, so it goes second.
    std::unique_ptr<DPreset> changed(live()->clone());
    // The new gain is set in a clone, 6 below the present value. The live preset can therefore
    // change only through the command that carries the record.
    changed->setValue(addr, before.toDouble() - 6.0);
    const LiveCmd record = liveValueRecord(addr, *changed, false);
    Outcome o;
    watch(rawCommand(device.get(), 1, false, record.bytes), o);
    WAIT_FOR(o);
    QCOMPARE(o.finished, 1);
    // Compared with the value read before the command, so the test does not depend on the default
    // gain of the preset type.
    QCOMPARE(live()->value(addr).toDouble(), before.toDouble() - 6.0);

    Outcome active;
    auto *query = device->presetListSyncer->retrieveActivePreset();
    // Starts as false, the opposite of the expected result, so a handler that never ran would fail
    // the check.
    bool dirty = false;
    connect(query, &AbstractRequest::finished, [&]() { dirty = query->dirty(); });
    watch(query, active);
    WAIT_FOR(active);
    QVERIFY(dirty);
}

using InputSettings = QList<QVariantList>; // per channel: inputtype, gain dB, mute, solo

void TestDemoDevices::outputLevelsFollowTheRouting_data()
{
    QTest::addColumn<InputSettings>("channels");
    QTest::addColumn<QList<int>>("inputRefs");
    QTest::addColumn<QList<bool>>("outputMutes");
    QTest::addColumn<double>("analogGainDb");
    // What each output must carry, in dB over the input level of its source
    // (A1 the first input meter, A2 the second; "sum" both added linearly);
    // NaN for no signal.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QList<double>>("gainsDb");
    // Goes with an empty source in each row. The test does not use the gain of such an output, so
    // NaN never enters a calculation.
    const double none = qQNaN();
    // An input reference selects a channel and 255 selects none. Type 3 takes A1. Output 3 does
    // refer to channel 1, but that channel's type 16 brings no signal here, so the output is
    // silent.
    QTest::newRow("routed, unity") << InputSettings{{3, 0.0, false, false}, {16, 0.0, false, false}}
                                   << QList<int>{0, 0, 255, 1} << QList<bool>{false, false, false, false} << 0.0
                                   << QStringList{"A1", "A1", "", ""} << QList<double>{0.0, 0.0, none, none};
    // Type 4 takes A2. Outputs 0 and 1 share channel 0 and therefore its -10 dB, while output 2
    // carries A2 raised by 6.5 dB.
    QTest::newRow("channel gains") << InputSettings{{3, -10.0, false, false}, {4, 6.5, false, false}}
                                   << QList<int>{0, 0, 1, 255} << QList<bool>{false, false, false, false} << 0.0
                                   << QStringList{"A1", "A1", "A2", ""} << QList<double>{-10.0, -10.0, 6.5, none};
    // Type 5 takes the sum of A1 and A2. The gains add in dB: 4 from the input section and -3 from
    // the channel leave +1.
    QTest::newRow("input section gain") << InputSettings{{5, -3.0, false, false}}
                                        << QList<int>{0, 255, 255, 255} << QList<bool>{false, false, false, false}
                                        << 4.0 << QStringList{"sum", "", "", ""}
                                        << QList<double>{1.0, none, none, none};
    // Output 0 gets 20 + 15 = 35 dB. With inputs at -24 dB or more it is at least 11 dB over full
    // scale and always limited. Output 1 gets 15 dB and lands between -9 and +3 dB, so it may be
    // limited in some records and not in others.
    QTest::newRow("limited at full scale") << InputSettings{{3, 20.0, false, false}, {4, 0.0, false, false}}
                                           << QList<int>{0, 1, 255, 255} << QList<bool>{false, false, false, false}
                                           << 15.0 << QStringList{"A1", "A2", "", ""}
                                           << QList<double>{35.0, 15.0, none, none};
    // The mute of channel 0 silences outputs 0 and 1, and output 2 has its own mute. Output 3
    // shares channel 1 with output 2 and still passes A2.
    QTest::newRow("mutes") << InputSettings{{3, 0.0, true, false}, {4, 0.0, false, false}}
                           << QList<int>{0, 0, 1, 1} << QList<bool>{false, false, true, false} << 0.0
                           << QStringList{"", "", "", "A2"} << QList<double>{none, none, none, 0.0};
    // Solo on channel 1 silences channel 0 without any mute being set. Channel 1 itself keeps its
    // gain of -6 dB.
    QTest::newRow("solo elsewhere") << InputSettings{{3, 0.0, false, false}, {4, -6.0, false, true}}
                                    << QList<int>{0, 0, 1, 255} << QList<bool>{false, false, false, false} << 0.0
                                    << QStringList{"", "", "A2", ""} << QList<double>{none, none, -6.0, none};
}

// The demo amplifier's output meters follow its preset: an output carries
// the input its channel takes (A1, A2 or their sum), raised by the input
// section's and the channel's gains, silenced by mutes and solos, and the
// limiter holds it at full scale and reports the reduction. Each record is
// checked against its own input levels.
void TestDemoDevices::outputLevelsFollowTheRouting()
{
    QFETCH(InputSettings, channels);
    QFETCH(QList<int>, inputRefs);
    QFETCH(QList<bool>, outputMutes);
    QFETCH(double, analogGainDb);
    QFETCH(QStringList, sources);
    QFETCH(QList<double>, gainsDb);
    const auto device = build(176);
    auto *amp = qobject_cast<Amp2MockDevice *>(device.get());
    QVERIFY(amp);
    // Works on a clone of the live preset, so whatever the row does not set keeps the device's
    // default.
    std::unique_ptr<DPreset> preset(amp->livePreset()->clone());
    // The counts are set before the values, so that each input[c] and output[o] addressed below
    // exists. A row with one channel leaves the preset with one input.
    preset->deviceItem()->setChildCount(QStringLiteral("input"), channels.size());
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 4);
    preset->setValue(TIAddr{"device", "analog-gain"}, analogGainDb);
    for (int c = 0; c < channels.size(); ++c) {
        const QVariantList &settings = channels.at(c);
        preset->setValue(TIAddr{"device", "input", c, "inputtype"}, settings.at(0));
        preset->setValue(TIAddr{"device", "input", c, "gain"}, settings.at(1));
        preset->setValue(TIAddr{"device", "input", c, "mute"}, settings.at(2));
        preset->setValue(TIAddr{"device", "input", c, "solo"}, settings.at(3));
    }
    for (int o = 0; o < inputRefs.size(); ++o) {
        preset->setValue(TIAddr{"device", "output", o, "input-ref"}, inputRefs.at(o));
        preset->setValue(TIAddr{"device", "output", o, "speaker-component-channel-id"}, o % 2);
        preset->setValue(TIAddr{"device", "output", o, "mute"}, outputMutes.at(o));
    }
    amp->setLivePreset(*preset);
    // Created before the stream is started, so the first record is caught as well.
    QSignalSpy spy(device.get(), &Device::receivedMonitoringData);
    auto *request = new SimpleCommandRequest(device.get(), [](AbstractDeviceCommandFactory *f) {
        // The second argument is the period of the stream: 1 starts it here, and 0 stops it at the
        // end of the test.
        return QList<DeviceCommand>{f->connectionPulse(2000, 1, false)};
    });
    request->send();
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 5, 5000);
    for (const auto &args : spy) {
        const MonitoringData data = args.at(1).value<MonitoringData>();
        const QVector<float> inputs = data.firstValues();
        const QVector<float> outputs = data.secondValues();
        QCOMPARE(inputs.size(), 12);
        QCOMPARE(outputs.size(), 4);
        // The demo programme stays within 6 dB of -18 dB full scale.
        for (float in : inputs) {
            // The bounds are -18 - 6 and -18 + 6 dB, widened by 0.001 for float rounding. A silent
            // input would give minus infinity and fail the lower bound.
            const double db = 20.0 * std::log10(double(in));
            QVERIFY2(db >= -24.001 && db <= -11.999, qPrintable(QString::number(db)));
        }
        for (int o = 0; o < 4; ++o) {
            const QString source = sources.at(o);
            // Linear level in front of the limiter. It stays 0 for an output without a source.
            double before = 0.0;
            if (!source.isEmpty()) {
                // The sum adds amplitudes, not powers: two equal inputs of -18 dB give about -12
                // dB.
                const double in = source == QLatin1String("A1")   ? inputs.at(0)
                                  : source == QLatin1String("A2") ? inputs.at(1)
                                                                  : double(inputs.at(0)) + inputs.at(1);
                // Converts dB to a linear factor: 6.5 dB becomes about 2.11 and -10 dB about
                // 0.316.
                before = in * std::pow(10.0, gainsDb.at(o) / 20.0);
            }
            const QByteArray limiter = data.outputRecord(o);
            QCOMPARE(limiter.size(), 12);
            float peakFactor;
            // Copied because a float inside a byte array need not be aligned. The first four bytes
            // of the output record hold the limiter's peak factor.
            memcpy(&peakFactor, limiter.constData(), 4);
            // The tolerance is relative, 0.01 percent of the expected level. The floor of 1e-3
            // keeps it at 1e-7 for a silent output, where a purely relative tolerance would be
            // zero.
            QVERIFY2(std::abs(outputs.at(o) - std::min(before, 1.0)) <= 1e-4 * std::max(before, 1e-3),
                     qPrintable(QStringLiteral("output %1: %2, expected %3").arg(o).arg(outputs.at(o)).arg(before)));
            // The factor is what brings the level down to full scale: a level of 2.0 gives 0.5. Up
            // to full scale it is 1, meaning no reduction.
            QVERIFY2(std::abs(peakFactor - (before > 1.0 ? 1.0 / before : 1.0)) <= 1e-4,
                     qPrintable(QStringLiteral("output %1: peak factor %2, level %3").arg(o).arg(peakFactor).arg(before)));
            // Byte 8 is the limited level scaled to 0..255: a level of 0.2 gives 51, and anything
            // at or above full scale gives 255.
            QCOMPARE(quint8(limiter.at(8)), quint8(std::lround(255.0 * std::min(before, 1.0))));
        }
    }
    auto *stop = new SimpleCommandRequest(device.get(), [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->connectionPulse(2000, 0, false)};
    });
    Outcome o;
    watch(stop, o);
    stop->send();
    WAIT_FOR(o);
}

void TestDemoDevices::monitoringDataIsInRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    // Header and directory of blocks 7, 6, 2 and 4 (12 bytes), blocks 7, 6
    // and 2 (68), 12 input and 4 output levels, 4 output records of 12 bytes.
    QTest::newRow("176") << 176 << 192;
    // The first five terms add up to 20, where the level floats start. The 40 bytes after them are
    // the ten floats that the test reads.
    QTest::newRow("132") << 132 << 4 + 2 + 2 + 4 + 8 + 40 + 72;
    // A size of -1 turns the size check off; for this type the test works out the number of floats
    // from each record's length.
    QTest::newRow("273") << 273 << -1;
}

void TestDemoDevices::monitoringDataIsInRange()
{
    QFETCH(int, type);
    QFETCH(int, size);
    const auto device = build(quint16(type));
    QSignalSpy spy(device.get(), &Device::receivedMonitoringData);
    // Without a command factory no request is made, and the check below reports it instead of
    // sending to nothing.
    auto *request = device->commandFactories().first() ? new SimpleCommandRequest(device.get(), [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->connectionPulse(2000, 1, false)};
    }) : nullptr;
    QVERIFY(request);
    request->send();
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 5000);
    for (const auto &args : spy) {
        const MonitoringData data = args.at(1).value<MonitoringData>();
        if (size > 0)
            QCOMPARE(data.data.size(), size);
        if (type == 176) {
            // The speaker summary the level meters read: loads and gain factors in range.
            QVERIFY(data.hasBlock(2));
            // These are gain factors, so 1 means no reduction and 0 would mean no output at all.
            // The lower bound is therefore exclusive.
            for (float gain : {data.block2Float4(), data.block2Float8(), data.block2Float12()})
                QVERIFY2(gain > 0.0f && gain <= 1.0f, qPrintable(QString::number(gain)));
            QCOMPARE(data.outputRecord(0).size(), 12);
        }
        // For 176 these are 12 input and 4 output levels. For 273 the floats fill what follows a
        // head of 22 bytes, so a record of 62 bytes would hold (62 - 22) / 4 = 10 of them.
        const int floats = type == 176 ? 16 : type == 132 ? 10 : (data.data.size() - 22) / 4;
        // The 80 of type 176 is the 12 bytes of header and directory plus the 68 bytes of blocks
        // 7, 6 and 2.
        const int at = type == 176 ? 80 : type == 132 ? 20 : 22;
        for (int i = 0; i < floats; ++i) {
            // Read with memcpy because an offset such as 22 is not aligned for a float.
            float v;
            memcpy(&v, data.data.constData() + at + 4 * i, 4);
            QVERIFY2(std::isfinite(v) && v >= 0.0f, qPrintable(QString::number(v)));
        }
    }
    // A period of 0 stops the stream at once.
    auto *stop = new SimpleCommandRequest(device.get(), [](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->connectionPulse(2000, 0, false)};
    });
    Outcome o;
    watch(stop, o);
    stop->send();
    WAIT_FOR(o);
    // Records received before the stop was answered are dropped. From then on 100 ms have to pass
    // without a new one, in which case wait() returns false.
    spy.clear();
    QVERIFY(!spy.wait(100));
}

void TestDemoDevices::unknownCommandsAreRefusedWithBadRequest_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("type");
    // These types are refused by all three kinds. Type 14 is not in this list because 176 and 132
    // accept it as the custom controller live command.
    for (int t : {176, 132, 273})
        for (int cmd : {8, 10, 12, 17, 200})
            QTest::newRow(qPrintable(QStringLiteral("%1 type %2").arg(t).arg(cmd))) << t << cmd;
    // The beam-steering amplifier has no custom controllers.
    QTest::newRow("273 type 14") << 273 << 14;
}

void TestDemoDevices::unknownCommandsAreRefusedWithBadRequest()
{
    QFETCH(int, device);
    QFETCH(int, type);
    const auto dev = build(quint16(device));
    // The warning names the refused type, so a command rejected for some other reason would not
    // satisfy this expectation.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unsupported command of type %1").arg(type)));
    Outcome o;
    watch(rawCommand(dev.get(), quint8(type), false, QByteArray(30, '\0')), o);
    WAIT_FOR(o);
    QCOMPARE(o.failed, 1);
    QCOMPARE(o.reason, AbstractRequest::Rejected);
    // Code 1 means that the command itself was not acceptable, in contrast to code 2 for a slot or
    // controller that is not there.
    QCOMPARE(o.errorCode, 1);
}

void TestDemoDevices::customControllersAreStoredAndReadBack_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("176") << 176;
    QTest::newRow("132") << 132;
}

// Follows one controller through its requests: store, store again, list, read the definition,
// write values, read values. The steps depend on one another, and the two device types part at the
// values write, which 176 accepts and 132 refuses.
void TestDemoDevices::customControllersAreStoredAndReadBack()
{
    QFETCH(int, type);
    const auto device = build(quint16(type));
    auto definition = QSharedPointer<CusConDefinition>::create(QStringLiteral("Stage left"), QColor(Qt::red));
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    // A connection names a device by its id as well as an address, so the definition can tell
    // which part belongs to which device. mergeDevicePart uses the same id further down.
    gain.connections.append({device->uniqueId(), TIAddr{"device", "input", 0}});
    definition->addControl(gain);
    CusConCtlDefinition delay;
    delay.name = "Delay";
    delay.type = Pxa::Delay;
    delay.connections.append({device->uniqueId(), TIAddr{"device", "input", 1}});
    definition->addControl(delay);

    {
        Outcome o;
        auto *r = new SubmitCusConDefinitionRequest(device.get(), definition);
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
    }
    {
        // The same name again is refused and the first definition stays.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Unrecognised attempt to overwrite CusCon %1")
                                            .arg(QString::fromLatin1(definition->id()))));
        Outcome o;
        auto *r = new SubmitCusConDefinitionRequest(device.get(), definition);
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        // The refusal leaves the stored controller as it was, which the list request below
        // confirms by finding exactly one.
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.errorCode, 2);
    }
    QList<CusConDefinition> listed;
    {
        Outcome o;
        auto *r = new RetrieveCusconListRequest(device.get());
        connect(r, &AbstractRequest::finished, [&]() { listed = r->definitions(); });
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
    }
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().id(), definition->id());
    QCOMPARE(listed.first().displayName(), QStringLiteral("Stage left"));
    CusConDefinition merged = listed.first();
    {
        Outcome o;
        auto *r = new RetrieveCusConDefinitionRequest(definition->id(), device.get());
        QByteArray block;
        connect(r, &AbstractRequest::finished, [&]() { block = r->definitionBlock(); });
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        // The list entry is completed with the block that this device returned. Colour, controls
        // and addresses are checked after the merge, when isConsistent() has to hold.
        merged.mergeDevicePart(device->uniqueId(), block, *m_registry);
    }
    QVERIFY(merged.isConsistent());
    QCOMPARE(merged.colour(), QColor(Qt::red));
    QCOMPARE(merged.controls().size(), 2);
    QCOMPARE(merged.controls().at(0).name, QByteArray("Level"));
    // The second control is checked by address because it is connected to input 1 and the first to
    // input 0; swapped or repeated connections would show here.
    QCOMPARE(merged.controls().at(1).connections.first().address, (TIAddr{"device", "input", 1}));

    CusConValues values = definition->defaultValues();
    // Values follow the order of addControl: index 0 is the gain, index 1 the delay. Both are
    // changed from their defaults so that the read below can tell stored values from starting
    // ones.
    values.ctlValues[0].value = QVariant::fromValue(CusConGainValue(false, 3.0));
    values.ctlValues[1].value = 96;
    {
        // The ZOR device takes no CRT flag on a values write, and the write
        // flag is one: it refuses the program's values write as a bad request.
        if (type == 132)
            QTest::ignoreMessage(QtWarningMsg, "Received packet contains unsupported CRT flags");
        Outcome o;
        auto *r = new SubmitCusConValueRequest(device.get(), definition->listEntry(), values);
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        if (type == 176) {
            QCOMPARE(o.finished, 1);
        } else {
            QCOMPARE(o.failed, 1);
            QCOMPARE(o.errorCode, 1);
        }
    }
    {
        Outcome o;
        auto *r = new RetrieveCusConValuesRequest(definition->id(), device.get());
        CusConValues read;
        connect(r, &AbstractRequest::finished, [&]() { read = r->values(); });
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
        if (type == 176) {
            QCOMPARE(read.ctlValues.size(), 2);
            QCOMPARE(read.ctlValues.at(0).value.value<CusConGainValue>().second, 3.0);
            QCOMPARE(read.ctlValues.at(1).value.toInt(), 96);
        } else {
            // The ZOR device still holds the starting values.
            QVERIFY(merged.valuesMatch(read));
            // The refused write asked for 3.0; the gain is still the starting value 0.0, so
            // nothing of the write was applied.
            QCOMPARE(read.ctlValues.at(0).value.value<CusConGainValue>().second, 0.0);
        }
    }
    {
        // A values read of an unknown controller is refused as an unknown resource.
        Outcome o;
        auto *r = new RetrieveCusConValuesRequest("nosuchthing", device.get());
        watch(r, o);
        r->send();
        WAIT_FOR(o);
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.errorCode, 2);
    }
}

void TestDemoDevices::removingACustomControllerKeepsItsEffect()
{
    const auto device = build(176);
    auto *amp = qobject_cast<Amp2MockDevice *>(device.get());
    const TIAddr input{"device", "input", 0};
    const double before = amp->livePreset()->value(input.child(QStringLiteral("gain"))).toDouble();
    auto definition = QSharedPointer<CusConDefinition>::create(QStringLiteral("Trim"), QColor(Qt::blue));
    CusConCtlDefinition gain;
    gain.name = "Trim";
    gain.type = Pxa::Gain;
    gain.connections.append({device->uniqueId(), input});
    definition->addControl(gain);
    CusConValues values = definition->defaultValues();
    values.ctlValues[0].value = QVariant::fromValue(CusConGainValue(false, 3.0));
    Outcome a, b, c;
    // Both requests are sent without a wait in between. The values need the definition, so this
    // relies on the device handling commands in the order in which they were sent.
    auto *def = new SubmitCusConDefinitionRequest(device.get(), definition);
    watch(def, a);
    def->send();
    auto *val = new SubmitCusConValueRequest(device.get(), definition->listEntry(), values);
    watch(val, b);
    val->send();
    // Waiting for the second request is enough, because the first is answered before it. The sum
    // below confirms that both finished.
    WAIT_FOR(b);
    QCOMPARE(a.finished + b.finished, 2);
    // The stored value does not touch the live preset itself ...
    QCOMPARE(amp->livePreset()->value(input.child(QStringLiteral("gain"))).toDouble(), before);
    // ... until the controller is removed: then its effect stays in the live preset.
    auto *remove = new SimpleCommandRequest(device.get(), [definition](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->eraseCusCon(definition->id())};
    });
    watch(remove, c);
    remove->send();
    WAIT_FOR(c);
    QCOMPARE(c.finished, 1);
    // Removing the controller adds its 3 dB to the channel's own gain, so what is heard does not
    // jump when the controller goes.
    QCOMPARE(amp->livePreset()->value(input.child(QStringLiteral("gain"))).toDouble(), before + 3.0);
    QCOMPARE(amp->cusCons().entries().size(), size_t(0));
}

void TestDemoDevices::zorUserPresetsAreAppliedToTheirBase()
{
    const auto device = build(132);
    auto *zor = qobject_cast<ZorMockDevice *>(device.get());
    PresetListSyncer *syncer = device->presetListSyncer;
    std::unique_ptr<DPreset> base(m_registry->createPreset(6500));
    base->setValue(TIAddr{"device", "name"}, QStringLiteral("Base"));
    std::unique_ptr<DPreset> user(m_registry->createPreset(6501));
    user->setValue(TIAddr{"device", "name"}, QStringLiteral("User"));
    user->setValue(TIAddr{"device", "base", "preset-idx"}, 0);
    // The base goes in first and takes slot 0, the index that the user preset names in its
    // "preset-idx".
    QVERIFY(zor->addPreset(*base));
    // Stored as a user preset because of the second argument. User slots are counted separately,
    // so this one is number 0 as well and differs from its base in the user flag.
    QVERIFY(zor->addPresetImage(device->binaryConverter->binaryFromPreset(*user), true));

    Outcome list;
    watch(syncer->retrievePresetList(), list);
    WAIT_FOR(list);
    QCOMPARE(syncer->presetList().entries().size(), 2);
    // A user entry in the list also carries the name of its base, which the device looks up
    // through the stored index.
    QCOMPARE(syncer->presetList().baseNameAt(syncer->presetList().positionOf(Index(0, true, 0))),
             QStringLiteral("Base"));

    // Selecting the user preset runs its base with the user's values.
    Outcome recall;
    watch(syncer->recallPreset(Index(0, true, 0), 0), recall);
    WAIT_FOR(recall);
    QCOMPARE(recall.finished, 1);
    // The base's structure with the user's values (its name among them).
    QCOMPARE(zor->livePreset()->presetTypeId(), 6500);
    QCOMPARE(zor->livePreset()->value(TIAddr{"device", "name"}).toString(), QStringLiteral("User"));
    // While a user preset runs, the device keeps two indices, the active user slot and its base;
    // the query below has to report both.
    QCOMPARE(zor->basePreset(), Index(0, false, 0));
    Outcome active;
    auto *query = syncer->retrieveActivePreset();
    Index idx, baseIdx;
    connect(query, &AbstractRequest::finished, [&]() {
        idx = query->idx();
        baseIdx = query->baseIdx();
    });
    watch(query, active);
    WAIT_FOR(active);
    QCOMPARE(idx, Index(0, true, 0));
    QCOMPARE(baseIdx, Index(0, false, 0));

    // Deleting the active user preset falls back to its base, modified.
    Outcome erase;
    watch(syncer->erasePreset(Index(0, true, 0), true, 0), erase);
    WAIT_FOR(erase);
    QCOMPARE(erase.finished, 1);
    QCOMPARE(zor->activePreset(), Index(0, false, 0));
    QVERIFY(zor->isLiveModified());
}

// Device data extensions consist of records with a tag byte, a length byte that counts the whole
// record, and the content. Here 01 04 opens a record of four bytes and 03 06 one of six, ten in
// all. Numbers are stored low byte first: 700 is 0x02BC and appears as BC 02.
void TestDemoDevices::zorInputsAndMasterGainAreDeviceData()
{
    const auto device = build(132);
    // Input selection 2, master gain 700 with status 0x0003.
    const QByteArray records("\x01\x04\x02\x00\x03\x06\xbc\x02\x03\x00", 10);
    Outcome o;
    QSignalSpy changed(device.get(), &Device::deviceDataChanged);
    watch(device->createSubmitDeviceDataRequest(DeviceData(), records, true, 255), o);
    WAIT_FOR(o);
    QCOMPARE(o.finished, 1);
    QVERIFY(changed.count() >= 1);
    const QByteArray element = device->deviceDataExtensions().value(0);
    // The two records were sent in the order in which the element holds them, so they have to
    // match its first ten bytes.
    QCOMPARE(element.left(10), records);
    // The size is unchanged: records are written over their places in the element and not appended
    // to it.
    QCOMPARE(element.size(), 126);

    // A record cut short by the end of the data is not applied.
    Outcome cut;
    // The record announces four bytes and has three. The request still finishes, and the input
    // selection stays 2 and does not become 3.
    watch(device->createSubmitDeviceDataRequest(DeviceData(), QByteArray("\x01\x04\x03", 3), true, 255), cut);
    WAIT_FOR(cut);
    QCOMPARE(cut.finished, 1);
    QCOMPARE(device->deviceDataExtensions().value(0), element);
}

void TestDemoDevices::bsaEncoderSelectsThePresetOfItsGroup()
{
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(273);
    const auto device = builder.build();
    device->setResponseDelay(1);
    auto *bsa = qobject_cast<BsaMockDevice *>(device.get());
    PresetListSyncer *syncer = device->presetListSyncer;
    std::unique_ptr<DPreset> preset(m_registry->createPreset(252));
    // Fills slots 0 and 1, the two slots that the encoder table below refers to.
    for (int i = 0; i < 2; ++i) {
        preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Beam %1").arg(i));
        Outcome o;
        watch(syncer->submitPresetAt(preset.get(), Index(quint8(i), false, 0), true), o);
        WAIT_FOR(o);
        QCOMPARE(o.finished, 1);
    }
    // 240 entries: 0-224 are group 1, 225-239 group 2; entry k names slot k % 2.
    QByteArray table;
    // An entry is six bytes, the slot number and five zeros, so the table is 240 * 6 = 1440 bytes
    // long.
    for (int k = 0; k < 240; ++k)
        table += QByteArray(1, char(k % 2)) + QByteArray(5, '\0');
    Outcome upload;
    auto *request = new SimpleCommandRequest(device.get(), [table](AbstractDeviceCommandFactory *f) {
        return f->uploadPresetLibrary(0xFF, table, QByteArray("\x00\x07\x00\x00", 4));
    });
    watch(request, upload);
    request->send();
    WAIT_FOR(upload);
    QCOMPARE(upload.finished, 1);
    // The 7 is the second of the four bytes passed along with the table.
    QCOMPARE(bsa->brandSelection(), quint8(7));
    QCOMPARE(bsa->encoderTable().size(), 240);
    QCOMPARE(bsa->encoderTable().at(224).group, quint64(1));
    QCOMPARE(bsa->encoderTable().at(225).group, quint64(2));
    // Inside a group the second position runs fastest, over 15 values: entry 239 is 225 + 0 * 15 +
    // 14, hence position (0, 14) of group 2.
    QCOMPARE(bsa->encoderTable().at(239).first, quint8(0));
    QCOMPARE(bsa->encoderTable().at(239).second, quint8(14));
    // Vendor 1 is not the beam-steering vendor: the group is 255 and nothing matches.
    bsa->setEncoderPosition(0, 1);
    QCOMPARE(bsa->encoderPresetIndex(), Index(255, false, 0));

    // As the vendor's model 2 the device's group is 2: position (0, 1) is entry 226, slot 0.
    QByteArray model(50, '\0');
    // Tag 4, a length of 50 that counts the whole record, and the model id at byte 26, the same
    // layout that the demo project test reads back.
    model[0] = 4;
    model[1] = 50;
    model[26] = 2;
    Outcome modelWrite;
    watch(device->createSubmitDeviceDataRequest(DeviceData(), model, true, 255), modelWrite);
    WAIT_FOR(modelWrite);
    QCOMPARE(modelWrite.finished, 1);
    // The current entry is copied whole and a single byte is changed, so the write does not
    // disturb the device's other fields. Byte 65 is the vendor, which together with the model
    // decides the group.
    QByteArray entry(device->deviceData().firstEntry(), DeviceData::EntrySize);
    entry[65] = 29;
    DeviceData data;
    data.append(entry);
    Outcome vendorWrite;
    watch(device->createSubmitDeviceDataRequest(data, QByteArray(), false, 255), vendorWrite);
    WAIT_FOR(vendorWrite);
    QCOMPARE(vendorWrite.finished, 1);
    bsa->setEncoderPosition(0, 1);
    // The same position that matched nothing before now resolves: 225 + 1 is entry 226, and 226 %
    // 2 is slot 0.
    QCOMPARE(bsa->encoderPresetIndex(), Index(0, false, 0));
    bsa->setEncoderPosition(0, 2);
    // Entry 227 names slot 1. Neighbouring positions with different slots show that the second
    // coordinate takes part in the lookup.
    QCOMPARE(bsa->encoderPresetIndex(), Index(1, false, 0));
}

void TestDemoDevices::customControllerLiveCommands()
{
    const auto device = build(176);
    auto definition = QSharedPointer<CusConDefinition>::create(QStringLiteral("Live"), QColor(Qt::green));
    CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    gain.connections.append({device->uniqueId(), TIAddr{"device", "input", 0}});
    definition->addControl(gain);
    Outcome stored;
    auto *def = new SubmitCusConDefinitionRequest(device.get(), definition);
    watch(def, stored);
    def->send();
    WAIT_FOR(stored);
    QCOMPARE(stored.finished, 1);

    // The live command: CRT bytes, the name in 23 bytes, position, type, value.
    auto live = [&](Outcome &o, quint8 crt0, quint8 position, quint8 type, const QByteArray &value) {
        // The payload is 27 bytes before the value: two CRT bytes, the name at 2 to 24, the
        // position at 25 and the type at 26. Starting with zeros pads a short name.
        QByteArray payload(27, '\0');
        payload[0] = char(crt0);
        // Replaces as many bytes as the id has, so the payload keeps its length. The id has to fit
        // into 23 bytes, or it would reach the position byte.
        payload.replace(2, definition->id().size(), definition->id());
        payload[25] = char(position);
        payload[26] = char(type);
        watch(rawCommand(device.get(), 14, false, payload + value), o);
    };
    CusConCtlValue v;
    v.type = quint8(Pxa::Gain);
    v.value = QVariant::fromValue(CusConGainValue(false, 4.5));
    Outcome set;
    live(set, 0, 0, quint8(Pxa::Gain), device->binaryConverter->ctlValuePayload(v));
    WAIT_FOR(set);
    QCOMPARE(set.finished, 1);
    const auto *amp = qobject_cast<Amp2MockDevice *>(device.get());
    const auto *entry = &amp->cusCons().entries().begin()->second;
    // The value is checked in the device's stored controller, since a live command changes the
    // controller's value and is not read back by a request here.
    QCOMPARE(entry->second.ctlValues.at(0).value.value<CusConGainValue>().second, 4.5);

    const QString name = QString::fromLatin1(definition->id());
    QTest::ignoreMessage(QtWarningMsg, "Missing bypass flag in tV2CusConLiveCommandMsg");
    Outcome bypass;
    // Bit 0x02 of the first CRT byte announces a bypass flag after the fixed part. Nothing follows
    // here, so the command is malformed and gets code 1.
    live(bypass, 0x02, 0, quint8(Pxa::Gain), QByteArray());
    WAIT_FOR(bypass);
    QCOMPARE(bypass.errorCode, 1);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("ctlPosition 3 not existant in cusCon %1").arg(name)));
    Outcome position;
    // The controller has one control, at position 0. The command is well formed but points at
    // something that does not exist, which gives code 2.
    live(position, 0, 3, quint8(Pxa::Gain), device->binaryConverter->ctlValuePayload(v));
    WAIT_FOR(position);
    QCOMPARE(position.errorCode, 2);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("ctlType mismatch in cusCon %1 : got 1 expected 0").arg(name)));
    Outcome type;
    // The position exists but holds a gain, type 0, while the command says delay, type 1. The type
    // has to match the stored control before the value is looked at.
    live(type, 0, 0, quint8(Pxa::Delay), QByteArray(4, '\0'));
    WAIT_FOR(type);
    QCOMPARE(type.errorCode, 2);
    Outcome bypassOn;
    // One byte after the fixed part is the flag itself. It switches the whole controller to bypass
    // and not just the control at position 0.
    live(bypassOn, 0x02, 0, quint8(Pxa::Gain), QByteArray(1, '\1'));
    WAIT_FOR(bypassOn);
    QCOMPARE(bypassOn.finished, 1);
    QVERIFY(amp->cusCons().entries().begin()->second.second.isBypass);
}

void TestDemoDevices::passwordHashIsNeverLogged()
{
    const auto device = build(176);
    auto *amp = qobject_cast<Amp2MockDevice *>(device.get());
    // Password record: flags "set hash" and "PIN on", four bytes, the 8-byte hash.
    QByteArray record("\x0a\x0e\x05\x00\x00\x00", 6);
    // The record's length byte 0x0E is 14: six bytes before the hash and its eight. The hash bytes
    // form a pattern that is easy to find in a log line.
    record += QByteArray("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
    QStringList lines;
    // A message handler is a plain function pointer, so the lambda cannot capture anything. The
    // static pointer gives it access to the local list and is set again on each run.
    static QStringList *sink;
    sink = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        sink->append(m);
    });
    // The debug output has to be switched on. Without it the log line in question might not be
    // written, and the search below would prove nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("pxl.devices.debug=true"));
    Outcome o;
    watch(device->createSubmitDeviceDataRequest(DeviceData(), record, true, 255), o);
    WAIT_FOR(o);
    // The former handler is put back before the checks, so that their messages go to the test log
    // again and not into the list.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(o.finished, 1);
    QVERIFY(amp->hasPasswordHash());
    QVERIFY(amp->deviceData().flags() & (1u << DeviceData::PinSet));
    // Confirms that the write was logged at all. The line gives the flags, 0b101 for 0x05, and
    // mentions the hash without its value.
    QVERIFY(lines.contains(QStringLiteral("Mock -> setPw. flags: 0b101 pwHash: hash set")));
    // Looks for the hash in two spellings: as hex digits in either case, and as the quoted,
    // escaped text that qDebug prints for a QByteArray.
    for (const QString &line : lines)
        QVERIFY2(!line.contains(QStringLiteral("1122334455667788"), Qt::CaseInsensitive)
                     && !line.contains(QStringLiteral("\"\\x11")),
                 qPrintable(line));
}

void TestDemoDevices::listModelOwnsItsDevices()
{
    MockDeviceListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    MockDeviceBuilder builder(m_registry.get());
    builder.setName(QStringLiteral("Desk"));
    auto device = builder.build();
    QPointer<MockDevice> watched = device.get();
    // Ownership moves to the model. The local unique_ptr is empty afterwards, and the QPointer
    // observes the device without owning it.
    model.addDevice(std::move(device));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Desk"));
    // The name is offered for the display role; the edit and tooltip roles give an invalid
    // QVariant, so a view shows no tooltip for a row.
    QVERIFY(!model.data(model.index(0), Qt::EditRole).isValid());
    QVERIFY(!model.data(model.index(0), Qt::ToolTipRole).isValid());
    // One device is in the model, so 1 is the first index past the end. Both ends of the range are
    // checked by an exception that a caller can catch.
    QVERIFY_EXCEPTION_THROWN(model.deviceAt(1), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(model.deviceAt(-1), std::out_of_range);
    {
        // The inner model goes out of scope with a device in it. The pointer is taken before the
        // move, because the unique_ptr no longer has it afterwards.
        MockDeviceListModel other;
        auto d = builder.build();
        watched = d.get();
        other.addDevice(std::move(d));
    }
    // A QPointer becomes null when its object is destroyed, so this shows that the model deleted
    // the device along with itself.
    QVERIFY(watched.isNull());
}

HALCYRA_TEST_MAIN(TestDemoDevices)
#include "tst_demodevices.moc"
