// Scenario devices over scenario files made from the fixture scripts: device
// objects (typed columns by file version, removal and its rewiring), routing
// (port choices, the consistency check, component routing), second-generation
// amplifiers with their working presets, presets with their device profiles and
// the audio-change signal filter.

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QSqlError>
#include <QVector3D>

#include <limits>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "pxa/core/crc32.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/image/presetvalues.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/objectinputs.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetprovidera2o.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/routingobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/scenariosignalfilter.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "pxl/scenario/virtualmatrixpresetobject.h"
#include "support/fakemappeddevice.h"
#include "support/hysdfiles.h"
#include "support/scenarioservices.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

using Pxl::DeviceObject;

namespace {

// A device of category 9 (test only) with fixed ports.
class PortDevice : public Pxl::DeviceObject
{
    Q_OBJECT
public:
    using DeviceObject::DeviceObject;
    // Two ports, "amp.0" first. When a routing row's source device changes to a PortDevice and the
    // old port does not fit, the row takes "amp.0", and both names make up the value list of the
    // port column.
    QStringList outputPorts() override { return {QStringLiteral("amp.0"), QStringLiteral("amp.1")}; }
    QStringList inputPorts() override
    {
        // "component.3" is a prefix of "component.30", so code that compares port names loosely
        // mixes up the two. The routing check expects these three ports to be fed exactly once
        // each, and the rows of routingCheck_data are built from this list, so a change here has
        // to be followed there.
        return {QStringLiteral("component.0"), QStringLiteral("component.3"), QStringLiteral("component.30")};
    }
};

class PortDevices : public Pxl::DevicesModel
{
    Q_OBJECT
public:
    using DevicesModel::DevicesModel;

protected:
    // Reads the category by position: a device row is id, category, name, dsp_id, as the INSERT
    // statements of these tests spell out. Column 1 is therefore the category.
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override
    {
        // Category 9 is intercepted and the rest goes to DevicesModel. So category 7 or -1 still
        // meets the base class's own refusal, and categories 1 and 4 give the program's real
        // loudspeaker and amplifier objects.
        if (row.value(1).toInt() == 9)
            return new PortDevice(this, row);
        return DevicesModel::createObject(row);
    }
};

// The scenario objects' models, the devices model knowing category 9 too.
struct DevicesTestModels
{
    // Registering takes effect for models made afterwards, so this object has to exist before a
    // test opens a database. The makers that were in force are kept in "before" for the
    // destructor.
    DevicesTestModels()
    {
        // Starting from an empty set, withScenarioObjects fills in the program's makers. Replacing
        // the devices maker alone leaves routing, presets and device specs as the program has
        // them.
        Pxl::ScenarioModelRegistry::Makers makers = Pxl::ScenarioModelRegistry::withScenarioObjects({});
        makers.devices = [](Pxl::ScenarioDbManager *m) { return new PortDevices(m); };
        before = Pxl::ScenarioModelRegistry::setMakers(makers);
    }
    // Puts the earlier makers back, so the registry, which is shared by the whole process, does
    // not carry category 9 into code that runs later.
    ~DevicesTestModels() { Pxl::ScenarioModelRegistry::setMakers(before); }
    Pxl::ScenarioModelRegistry::Makers before;
};

// Empties the fixture's device rows; the virtual matrix (device 1) stays.
QStringList devicesClearedEdits(int version)
{
    // The order follows the references: rows that name a device go before the device rows, and dsp
    // goes after the devices, whose dsp_id points to it. Turned round, a foreign key could refuse
    // the deletion.
    QStringList edits{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                      QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                      QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;")};
    // Put in front, not appended, because the group members name devices and have to be gone
    // before the device rows are deleted.
    if (version >= 11)
        edits.prepend(QStringLiteral("DELETE FROM device_group_devices;"));
    // Preset 1 belongs to the virtual matrix. A scenario without it does not load, as
    // virtualMatrixPresetMissingStopsTheLoad shows, so it survives the clearing just as device 1
    // does.
    edits << QStringLiteral("DELETE FROM preset WHERE id <> 1;");
    // These tables are touched from file version 12 on. The component rows name their spec and so
    // go first; the presets, deleted one step earlier, no longer hold on to a spec either.
    if (version >= 12)
        edits << QStringLiteral("DELETE FROM preset_device_spec_component;")
              << QStringLiteral("DELETE FROM preset_device_spec;");
    return edits;
}

// What the loudspeaker tests need of installed definitions: "LA12" (category
// 0) with "LA12.top" (a frame), "LA12.box" (a speaker component of two
// inputs) and "LA12.sub" (one without inputs); "C4" (category 4).
class DevicesFakeSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    // The tests that use this library call DevicesModel::checkDsdUpdate directly and never verify
    // a file, so a default future without a result is enough.
    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    InstalledIds installedIds() const override
    {
        // The three lists are the system types, the speaker components and the frames. "LA12.x",
        // which a test puts into a system, is left out on purpose: it makes
        // usesUndefinedDefinitions() true.
        return {{"LA12", "C4"}, {"LA12.box", "LA12.sub"}, {"LA12.top"}};
    }
    // The second number is the count of inputs and decides the in-ports of a component. At index 1
    // of a system, "LA12.box" with two inputs gives "component.1.0" and "component.1.1"; at index
    // 2, "LA12.sub" with none gives the single port "component.2"; the frame "LA12.top" gives no
    // port.
    ComponentInfo componentInfo(const QString &type) const override
    {
        if (type == QLatin1String("LA12.top"))
            return {1, 0};
        if (type == QLatin1String("LA12.box"))
            return {0, 2};
        if (type == QLatin1String("LA12.sub"))
            return {0, 0};
        // An unknown type is not an error here. The system then lists no in-port for that
        // component, which sets it apart from "LA12.sub", known but without inputs, which has one.
        return {};
    }
    // Category 4 makes a system take one in-port named "system" in place of the ports of its
    // components. Types this library does not know read as category 0, like "LA12".
    int systemCategory(const QString &type) const override { return type == QLatin1String("C4") ? 4 : 0; }
    // "C4" is a system type inside the entry "LA12" and not an entry of its own, so asking for
    // "C4" gives the empty entry too. With an empty entry checkDsdUpdate finds nothing that an
    // update could remove and answers 0.
    Entry installedEntry(const QString &id) const override
    {
        if (id != QLatin1String("LA12"))
            return {};
        return {id, {"LA12", "C4"}, {"LA12.box", "LA12.sub"}, {"LA12.top"}, {}};
    }
};

// QtTest runs the private slots in the order they are declared, with init() and cleanup() around
// each data row, so every row gets a fresh folder and fresh makers. Most tests write rows into a
// copy of the fixture scenario with openWorking(), act on the objects made from them and then
// compare the objects' answers with what SQL finds in the database. Tests that need an old file
// version or a speaker library open the file themselves and put the handle into m_manager.
class TestScenarioDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dspColumnsGrowWithTheFileVersion_data();
    void dspColumnsGrowWithTheFileVersion();
    void dspValuesOfOlderFiles_data();
    void dspValuesOfOlderFiles();
    void userInputOutOfRangeReadsZero_data();
    void userInputOutOfRangeReadsZero();
    void deviceWithoutDsp();
    void unsupportedCategoriesStopTheLoad_data();
    void unsupportedCategoriesStopTheLoad();
    void scenarioFilesLoadWithTheProgramsModels_data();
    void scenarioFilesLoadWithTheProgramsModels();
    void removalRewiresToTheVirtualMatrix();
    void routingCheck_data();
    void routingCheck();
    void componentRoutingOfThreeLeavesThirty();
    void changingTheSourceDeviceTakesACompatiblePort();
    void routingRefusesLoopsAndIncompatiblePorts();
    void amplifier2OutputSources_data();
    void amplifier2OutputSources();
    void amplifier2WritesOneUserPresetPerBurst();
    void forcedSaveStoresTheLatestEdit();
    void plainXmlRowIsStoredEncipheredAfterTheNextWrite();
    void findOrAddPresetNames_data();
    void findOrAddPresetNames();
    void deletingTheLastPresetOfASpecRemovesTheSpec();
    void refusedLocalPresetChangesNothing();
    void specIdStoresEachSpecOnce();
    void signalFilter_data();
    void signalFilter();
    void modelsPassTheModelTester();
    void loudspeakerSystemPortsAndComponents();
    void loudspeakerSystemOfAnOldFile();
    void effectiveMute();
    void virtualMatrixPresetMissingStopsTheLoad();
    void loadWhoseObjectsCannotBeMadeKeepsTheScenario_data();
    void loadWhoseObjectsCannotBeMadeKeepsTheScenario();
    void amplifierPresetWithoutDefinitionIsInvalid();
    void inputClassesAndTheVirtualMatrixAdvice_data();
    void inputClassesAndTheVirtualMatrixAdvice();
    void presetProviderFollowsTheAmplifier();
    void presetProviderUpdatesTheMappedDevice_data();
    void presetProviderUpdatesTheMappedDevice();
    void crc32CheckValue();
    void definitionUpdateThatReroutesASystemIsRefused_data();
    void definitionUpdateThatReroutesASystemIsRefused();

private:
    // A working scenario at the file; false with the reason logged.
    bool openWorking(const QStringList &statements);
    // The first column of the first result row, read past the models straight from the database.
    // It therefore shows what has been written, not values still waiting in an object.
    QVariant scalar(const QString &statement);

    // Members are destroyed in reverse order, and the order here relies on it: the manager goes
    // first, then the makers and the folder, then the configuration, and last the registry whose
    // raw pointer the configuration was given.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicesTestModels> m_models;
    Pxl::ScenarioDbManager::Handle m_manager;
};

} // namespace

// Runs once for the whole class. The registry and the configuration are shared by the tests,
// unlike the folder, the makers and the manager, which init() and cleanup() renew.
void TestScenarioDevices::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // The configuration is given a plain pointer to the registry, so the registry has to be made
    // before it and outlive it.
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
}

// Leaves m_manager empty: each test decides which file it opens and how. The makers are in place
// before that happens, so the models of the scenario know category 9.
void TestScenarioDevices::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_models = std::make_unique<DevicesTestModels>();
}

// The manager goes first because it has the database file open in the folder, and on Windows an
// open file cannot be deleted. The makers are restored once no scenario of the test is left.
void TestScenarioDevices::cleanup()
{
    m_manager.reset();
    m_models.reset();
    m_folder.reset();
}

// The file is built at version 17 and opened for writing. The clearing statements run before those
// of the caller, so the ids of devices other than 1, of presets other than 1 and of dsp rows are
// free for the test to choose.
bool TestScenarioDevices::openWorking(const QStringList &statements)
{
    const QString path = m_folder->filePath(QStringLiteral("working.db"));
    QString error;
    QStringList edits = devicesClearedEdits(17);
    edits << statements;
    // makeScenarioFile reports a statement that fails through its return value. The text goes to
    // the log, since the QVERIFY in the caller would show no more than "false".
    if (!ScenarioFiles::makeScenarioFile(path, 17, edits, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // A handle can exist while the load behind it failed, as in unsupportedCategoriesStopTheLoad.
    // For that reason the state is asked as well as the pointer.
    return m_manager && m_manager->loadState() == Pxl::ScenarioDbManager::Ready;
}

QVariant TestScenarioDevices::scalar(const QString &statement)
{
    QSqlQuery query(m_manager->database());
    // A statement that fails, or that finds no row, gives an invalid QVariant, which reads as 0
    // with toInt() and as empty with toString(). An SQL NULL is a found row and is told by
    // isNull().
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

// The counts step up at versions 2, 4, 7 and 12: 4, 7, 9, 10 and 11 columns. Versions 3 and 11 are
// in the table because they lie between steps and have to give the same list as the step before
// them.
void TestScenarioDevices::dspColumnsGrowWithTheFileVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0 << "unique_id" << 4;
    QTest::newRow("2") << 2 << "user_preset" << 7;
    QTest::newRow("3") << 3 << "user_preset" << 7;
    QTest::newRow("4") << 4 << "user_input" << 9;
    QTest::newRow("7") << 7 << "filter_state" << 10;
    QTest::newRow("11") << 11 << "filter_state" << 10;
    QTest::newRow("12") << 12 << "local_preset_id" << 11;
}

// Checks the column list twice: by length and last name against the table, and by selecting those
// columns from a file of the same version. A name that is spelled wrongly passes the first check
// and fails the second.
void TestScenarioDevices::dspColumnsGrowWithTheFileVersion()
{
    QFETCH(int, version);
    QFETCH(QString, last);
    QFETCH(int, count);
    const QStringList columns = DeviceObject::dspColumns(version);
    QCOMPARE(columns.size(), count);
    QCOMPARE(columns.last(), last);
    // Every column exists in the fixture file of that version.
    const QString path = m_folder->filePath(QStringLiteral("v.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, version));
    // A named connection keeps this database apart from the default connection and from any the
    // managers open.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dsp_columns"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    {
        // The query lives in a block of its own because it has to be destroyed before the
        // connection is removed; Qt warns about a connection that is still in use.
        QSqlQuery query(db);
        // SQLite resolves the names while it prepares the statement, so one missing column makes
        // exec() fail even when the table has no rows.
        QVERIFY2(query.exec(QStringLiteral("SELECT %1 FROM dsp;").arg(columns.join(QStringLiteral(", ")))),
                 qPrintable(query.lastError().text()));
    }
    db.close();
    // The local handle is a reference to the connection too. It is emptied so that
    // removeDatabase() finds no user left.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("dsp_columns"));
}

// The model id string is vendor, device type and model in hexadecimal, so 255, 0x0104 and 0x0012
// read "0xff:0104:0012". A version 0 file has neither a vendor nor a model column, and both read
// as zeros.
void TestScenarioDevices::dspValuesOfOlderFiles_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("modelId");
    QTest::addColumn<double>("gain");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("filterState");
    // Columns a version lacks read as 0: no gain, input 0, filter state Off.
    QTest::newRow("0") << 0 << "0x00:0104:0000" << 0.0 << 0 << 0;
    // Version 3 already has the vendor and model columns but not yet those for gain, input and
    // filter state, which is why the string is complete while the three numbers are 0.
    QTest::newRow("3") << 3 << "0xff:0104:0012" << 0.0 << 0 << 0;
    // From here on the values -3.5, 2 and 2 that the test inserts come back unchanged.
    QTest::newRow("7") << 7 << "0xff:0104:0012" << -3.5 << 2 << 2;
    QTest::newRow("11") << 11 << "0xff:0104:0012" << -3.5 << 2 << 2;
    QTest::newRow("12") << 12 << "0xff:0104:0012" << -3.5 << 2 << 2;
}

void TestScenarioDevices::dspValuesOfOlderFiles()
{
    QFETCH(int, version);
    QFETCH(QString, modelId);
    QFETCH(double, gain);
    QFETCH(int, input);
    QFETCH(int, filterState);
    const QStringList columns = DeviceObject::dspColumns(version);
    // The values stand in the order of DeviceObject::dspColumns(), and the loop below takes as
    // many as the version has columns. Version 3 takes the first seven, up to the NULL of
    // user_preset; version 12 takes all eleven. A column added in the middle of dspColumns() needs
    // its value at the same place here.
    QVariantList values{7, 0x0104, 0, 4242, 0x0012, 255, QVariant(), -3.5, 2, 2, QVariant()};
    QStringList placeholders;
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        names << columns[i];
        // The numbers go into the statement as literals, and an invalid QVariant becomes the word
        // NULL, because its toString() would leave an empty place between two commas.
        placeholders << (values[i].isNull() ? QStringLiteral("NULL") : values[i].toString());
    }
    QStringList edits = devicesClearedEdits(version);
    edits << QStringLiteral("INSERT INTO dsp (%1) VALUES (%2);").arg(names.join(QLatin1Char(',')),
                                                                       placeholders.join(QLatin1Char(',')))
          << QStringLiteral("INSERT INTO device (id, category, name, dsp_id) VALUES (5, 9, 'Amp', 7);");
    const QString path = m_folder->filePath(QStringLiteral("old.db"));
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path, version, edits, &error), qPrintable(error));
    // Opened for reading, the file keeps its version, as the next check confirms. That is what
    // makes the objects deal with the columns an old file lacks.
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), nullptr, nullptr);
    QCOMPARE(m_manager->fileVersion(), version);
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    QVERIFY(devices);
    DeviceObject *device = devices->deviceObjectAt(devices->rowOfId(5));
    QVERIFY(device);
    // The record holds just the columns of the file. Columns that are missing are not filled in
    // there; the getters answer 0 for them.
    QCOMPARE(device->record(QStringLiteral("dsp")).count(), columns.size());
    QCOMPARE(device->dspId(), 7);
    QCOMPARE(device->deviceTypeId(), 0x0104);
    QCOMPARE(device->uniqueId().value_or(0), 4242u);
    QCOMPARE(device->modelIdString(), modelId);
    QCOMPARE(device->masterGain(), gain);
    QCOMPARE(device->userInput(), input);
    QCOMPARE(device->storedFilterState(), filterState);
    // The effective filter state is a computed key. For the stored states used here, 0 and 2, it
    // equals the stored one.
    QCOMPARE(device->value(QStringLiteral("calc.filter_state_eff")).toInt(), filterState);
}

// The accepted range is 0 to 255 inclusive. The rows sit on both of its ends and one step outside
// each.
void TestScenarioDevices::userInputOutOfRangeReadsZero_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("255") << 255 << 255;
    QTest::newRow("256") << 256 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void TestScenarioDevices::userInputOutOfRangeReadsZero()
{
    QFETCH(int, stored);
    QFETCH(int, read);
    // The type 260 is 0x0104, the one used in dspValuesOfOlderFiles. The dsp row comes first
    // because the device row names it by its id 3.
    QVERIFY(openWorking({QStringLiteral("INSERT INTO dsp (id, device_type_id, user_input) VALUES (3, 260, %1);")
                             .arg(stored),
                         QStringLiteral("INSERT INTO device VALUES (4, 9, 'Amp', 3);")}));
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    DeviceObject *device = devices->deviceObjectAt(devices->rowOfId(4));
    QVERIFY(device);
    // An ignored message that never arrives fails the test. Each read of a value out of range logs
    // one line, so two lines are announced for two reads: the one in this block and the one after
    // it. A value in range is read once and has to stay silent.
    if (read != stored) {
        // Once per read.
        const QString line = QStringLiteral("Ignoring illegal UserInput %1 in Amp").arg(stored);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QCOMPARE(device->userInput(), read);
    }
    QCOMPARE(device->userInput(), read);
}

// A NULL dsp_id is a valid state of a device, and the object has to stand in for the missing
// values: the dsp id reads -1, the model id string shows question marks, and the spec carries
// vendor 255 with type and model 0.
void TestScenarioDevices::deviceWithoutDsp()
{
    QVERIFY(openWorking({QStringLiteral("INSERT INTO device VALUES (4, 9, 'Passive', NULL);"),
                         QStringLiteral("INSERT INTO device_group_devices VALUES (1, 4);")}));
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    DeviceObject *device = devices->deviceObjectAt(devices->rowOfId(4));
    QVERIFY(device);
    QCOMPARE(device->dspId(), -1);
    QCOMPARE(device->modelIdString(), QStringLiteral("0x??:????:????"));
    const Pxl::PresetDeviceSpec spec = device->presetDeviceSpec();
    QCOMPARE(spec.category, 9);
    QCOMPARE(int(spec.vendorId), 255);
    QCOMPARE(spec.deviceTypeId, 0);
    QCOMPARE(int(spec.modelId), 0);
    QVERIFY(device->record(QStringLiteral("dsp")).isEmpty());
    // Saving writes only the device row.
    device->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
    // The changed name waits in the object until pending values are written. The count of dsp rows
    // after it makes sure that the write does not create a dsp row for a device that has none.
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalar(QStringLiteral("SELECT name FROM device WHERE id=4;")).toString(), QStringLiteral("Renamed"));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM dsp;")).toInt(), 0);
    // Removal works without a dsp row as well. It takes the membership in group 1 along, so no
    // group is left naming a device that is gone.
    device->removeFromDb();
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM device WHERE id=4;")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM device_group_devices;")).toInt(), 0);
}

// An unknown positive category and a negative one take the same way out, with the number repeated
// in the message. The text has to match in full, since the test compares it with the logged line.
void TestScenarioDevices::unsupportedCategoriesStopTheLoad_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << "INSERT INTO device VALUES (4, 7, 'X', NULL);"
                             << "Found inconsistent project data: Unknown device category 7";
    QTest::newRow("negative") << "INSERT INTO device VALUES (4, -1, 'X', NULL);"
                              << "Found inconsistent project data: Unknown device category -1";
}

void TestScenarioDevices::scenarioFilesLoadWithTheProgramsModels_data()
{
    QTest::addColumn<int>("version");
    // From file version 2 on the dsp rows hold a working preset.
    for (int version : {3, 7, 11, 12, 17, 18})
        QTest::addRow("version %d", version) << version;
}

// Loads the fixture with its own devices, not cleared, and compares the class made for each row.
// This is the test that runs with the program's own models and not with PortDevices.
void TestScenarioDevices::scenarioFilesLoadWithTheProgramsModels()
{
    QFETCH(int, version);
    // The models the program puts in at start-up, over none.
    m_models.reset();
    // Resetting m_models above has put the earlier makers back. They are now replaced by an empty
    // set and remembered, so what useScenarioObjects() registers is seen on its own.
    const Pxl::ScenarioModelRegistry::Makers before = Pxl::ScenarioModelRegistry::setMakers({});
    Pxl::ScenarioModelRegistry::useScenarioObjects();
    const QString path = m_folder->filePath(QStringLiteral("fixture.db"));
    QString error;
    // The fixture's amplifier gets a working preset that reads.
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(6501));
    // So does the beam-steering system's beam preset (its dsp row 2 names the
    // same device type).
    const QString usable = QStringLiteral("UPDATE dsp SET user_preset = X'%1' WHERE id IN (1, 2);")
                               .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex()));
    QVERIFY2(ScenarioFiles::makeScenarioFile(path, version, {usable}, &error), qPrintable(error));
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // State and class names are copied into locals before anything is compared. A failing QCOMPARE
    // returns at once and would skip the line that restores the makers.
    const int state = m_manager->loadState();
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    QStringList kinds;
    // A load that failed may leave no devices model. The empty list then lets the function run on
    // to the restoring and to the checks that report it.
    for (DeviceObject *device : devices ? devices->deviceObjects() : QList<DeviceObject *>())
        kinds << QStringLiteral("%1:%2").arg(device->id()).arg(QString::fromLatin1(device->metaObject()->className()));
    // The scenario is closed while the makers it was built with are still registered. From here on
    // "devices" points to nothing alive and is merely compared with null.
    m_manager.reset();
    Pxl::ScenarioModelRegistry::setMakers(before);
    QCOMPARE(state, int(Pxl::ScenarioDbManager::Ready));
    QVERIFY(devices);
    // Each text is the device id and the C++ class name. The fixture has its speaker group, device
    // 4, from file version 11 on, so older files give three devices.
    QStringList expected{"1:Pxl::VirtualMatrixObject", "2:Pxl::AmplifierObject",
                         "3:Pxl::BeamLoudspeakerSystemObject"};
    if (version >= 11)
        expected << "4:Pxl::SpeakerGroupObject";
    QCOMPARE(kinds, expected);
}

// The row is inserted into an otherwise good file, so the category is what stops the load. A
// manager is still returned, and it is its state that tells.
void TestScenarioDevices::unsupportedCategoriesStopTheLoad()
{
    QFETCH(QString, row);
    QFETCH(QString, message);
    QStringList edits = devicesClearedEdits(17);
    edits << QStringLiteral("INSERT INTO dsp (id, device_type_id) VALUES (3, 260);") << row;
    const QString path = m_folder->filePath(QStringLiteral("bad.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, edits));
    // The load logs the failure with this prefix before the text of the exception. The announced
    // message has to appear, or the test fails, so the wording is checked along with the state.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Failed to make project db: ") + message));
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    QVERIFY(m_manager->loadState() != Pxl::ScenarioDbManager::Ready);
}

// Device 7 stands in the middle of the chain 3 to 7 to 9 and has a dsp row and a group membership.
// Its removal touches four tables: the routing into it is deleted, the routing out of it gets the
// virtual matrix as its source, its group row goes and so does its dsp row 8. Device 9 thus stays
// fed.
void TestScenarioDevices::removalRewiresToTheVirtualMatrix()
{
    QVERIFY(openWorking({QStringLiteral("INSERT INTO dsp (id, device_type_id) VALUES (8, 260);"),
                         QStringLiteral("INSERT INTO device VALUES (3, 9, 'Three', NULL);"),
                         QStringLiteral("INSERT INTO device VALUES (7, 9, 'Seven', 8);"),
                         QStringLiteral("INSERT INTO device VALUES (9, 9, 'Nine', NULL);"),
                         QStringLiteral("INSERT INTO device VALUES (10, 9, 'Group', NULL);"),
                         QStringLiteral("INSERT INTO device_group_devices VALUES (10, 7);"),
                         QStringLiteral("INSERT INTO device_group_devices VALUES (10, 9);"),
                         QStringLiteral("INSERT INTO routing VALUES (1, 3, 'amp.0', 7, 'component.0', 0);"),
                         QStringLiteral("INSERT INTO routing VALUES (2, 7, 'amp.1', 9, 'component.3', 0);")}));
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    QVERIFY(routing);
    QCOMPARE(routing->rowCount(), 2);
    // Counts how often views of the routing have to start over. Removal may delete one row and
    // change another, but it has to announce that as a single reset.
    QSignalSpy resets(routing, &QAbstractItemModel::modelReset);
    devices->deviceObjectAt(devices->rowOfId(7))->removeFromDb();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM routing WHERE in_device_id=7;")).toInt(), 0);
    // Row 2 was fed by port "amp.1" of device 7. Both halves of the source change together, since
    // "amp.1" is not a port of the virtual matrix.
    QCOMPARE(scalar(QStringLiteral("SELECT out_device_id || ' ' || out_port_id FROM routing WHERE id=2;")).toString(),
             QStringLiteral("1 vm.direct"));
    // Of the two members of group 10, device 9 stays.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM device_group_devices;")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM dsp;")).toInt(), 0);
    QCOMPARE(devices->rowOfId(7), -1);
    QCOMPARE(routing->rowCount(), 1);
    // Compares pointers: the routing row has to lead to the very object that the devices model
    // holds, not to one left over from before the reset.
    QCOMPARE(routing->routingAt(0)->outDevice(), devices->virtualMatrix());
}

// The result is 0 for sound routing, 1 when an in-port stays unfed or a port name is unknown to
// its device, and 2 when an in-port is fed twice or a row names a device that does not exist.
void TestScenarioDevices::routingCheck_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("result");
    // The id is left out, so SQLite numbers the rows and the same statement can be run twice, as
    // "an in-port fed twice" does.
    const QString complete = QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                                            "connection_type) VALUES (1, 'vm.direct', 4, '%1', 0);");
    const QStringList all{complete.arg(QStringLiteral("component.0")), complete.arg(QStringLiteral("component.3")),
                          complete.arg(QStringLiteral("component.30"))};
    QTest::newRow("every in-port fed once") << all << 0;
    QTest::newRow("an in-port unfed") << QStringList(all.mid(0, 2)) << 1;
    QTest::newRow("to a port the device lacks")
        << (QStringList(all) << complete.arg(QStringLiteral("component.4"))) << 1;
    // "component.30" is fed here, but from "vm.x", which the virtual matrix does not have. Two
    // good rows and this one cover all three in-ports by name, so the source port is what the
    // result 1 comes from.
    QTest::newRow("from a port the device lacks")
        << (QStringList(all.mid(0, 2)) << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, "
                                            "in_port_id, connection_type) VALUES (1, 'vm.x', 4, 'component.30', 0);"))
        << 1;
    QTest::newRow("an in-port fed twice") << (QStringList(all) << all.first()) << 2;
    QTest::newRow("in-device gone")
        << (QStringList(all) << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, "
                                               "in_port_id, connection_type) VALUES (1, 'vm.direct', 77, 'x', 0);"))
        << 2;
    // Device 77 is missing on the output side this time. The row also names "component.0", which
    // already has its good feed.
    QTest::newRow("out-device gone")
        << (QStringList(all) << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, "
                                               "in_port_id, connection_type) VALUES (77, 'x', 4, 'component.0', 0);"))
        << 2;
}

void TestScenarioDevices::routingCheck()
{
    QFETCH(QStringList, rows);
    QFETCH(int, result);
    // Foreign keys would refuse rows of devices that are gone.
    QStringList statements{QStringLiteral("PRAGMA foreign_keys=OFF;"),
                           QStringLiteral("INSERT INTO device VALUES (4, 9, 'Four', NULL);")};
    statements << rows;
    QVERIFY(openWorking(statements));
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    // Rows that name missing devices still become rows of the model. Were they dropped while
    // loading, checkRouting() could not report them.
    QCOMPARE(routing->rowCount(), rows.size());
    QCOMPARE(routing->checkRouting(), result);
    // With nothing else wrong in the scenario, the general consistency check has to pass on the
    // routing result unchanged.
    QCOMPARE(routing->checkConsistency(), result);
}

// Removing component 3 takes "component.3" and the ports below it, such as "component.3.1". The
// other rows are near misses: "component.30" shares the prefix, "component_3" would match if the
// dot stood for any character, and "COMPONENT.3" would match under SQLite's LIKE, which ignores
// the case of ASCII letters.
void TestScenarioDevices::componentRoutingOfThreeLeavesThirty()
{
    const QString row = QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                                       "connection_type) VALUES (1, 'vm.direct', 4, '%1', 0);");
    QVERIFY(openWorking({QStringLiteral("INSERT INTO device VALUES (4, 9, 'Four', NULL);"),
                         row.arg(QStringLiteral("component.3")), row.arg(QStringLiteral("component.3.1")),
                         row.arg(QStringLiteral("component.30")), row.arg(QStringLiteral("component.30.1")),
                         row.arg(QStringLiteral("component_3")), row.arg(QStringLiteral("COMPONENT.3"))}));
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    routing->removeComponentInputRouting(4, 3);
    QSqlQuery query(m_manager->database());
    QVERIFY(query.exec(QStringLiteral("SELECT in_port_id FROM routing ORDER BY id;")));
    QStringList left;
    while (query.next())
        left << query.value(0).toString();
    QCOMPARE(left, (QStringList{"component.30", "component.30.1", "component_3", "COMPONENT.3"}));
}

// Setting out_device_id alone would leave the row naming "vm.direct", a port device 5 does not
// have. The row object therefore picks a port of the new device that can feed the in-port, here
// "amp.0", the first in the list.
void TestScenarioDevices::changingTheSourceDeviceTakesACompatiblePort()
{
    QVERIFY(openWorking({QStringLiteral("INSERT INTO device VALUES (4, 9, 'Four', NULL);"),
                         QStringLiteral("INSERT INTO device VALUES (5, 9, 'Five', NULL);"),
                         QStringLiteral("INSERT INTO routing VALUES (1, 1, 'vm.direct', 4, 'component.0', 0);")}));
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    Pxl::RoutingObject *row = routing->routingAt(0);
    QCOMPARE(row->compatibleOutPorts(m_manager->devicesModel()->virtualMatrix()), QStringList{"vm.direct"});
    QCOMPARE(row->sourceChoices().size(), 3);
    row->setValue(QStringLiteral("out_device_id"), 5);
    QCOMPARE(row->outPortId(), QStringLiteral("amp.0"));
    // Column 1 shows the name of the source device, column 2 its port. Both follow the new device
    // at once, before anything is written.
    QCOMPARE(routing->data(routing->index(0, 1)).toString(), QStringLiteral("Five"));
    QCOMPARE(routing->data(routing->index(0, 2), Pxl::RoutingModel::EditorKindRole).toString(),
             QStringLiteral("valuelist"));
    // The editor for the port offers the ports of device 5 now, not those of the virtual matrix.
    QCOMPARE(routing->data(routing->index(0, 2), Pxl::RoutingModel::ValueListRole).toStringList(),
             (QStringList{"amp.0", "amp.1"}));
    // The new device and the new port reach the database together with this write.
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalar(QStringLiteral("SELECT out_device_id || ' ' || out_port_id FROM routing;")).toString(),
             QStringLiteral("5 amp.0"));
}

void TestScenarioDevices::routingRefusesLoopsAndIncompatiblePorts()
{
    QVERIFY(openWorking({QStringLiteral("INSERT INTO device VALUES (4, 9, 'Four', NULL);"),
                         QStringLiteral("INSERT INTO device VALUES (5, 9, 'Five', NULL);"),
                         QStringLiteral("INSERT INTO routing VALUES (1, 1, 'vm.direct', 4, 'component.0', 0);")}));
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    QVERIFY(routing);
    // Turns the exception into its text so that a refusal can be compared in one line. An empty
    // string means that the row was inserted. Any other type of exception gets past the handler
    // and fails the test.
    const auto refusal = [&](int out, const QString &outPort, int in, const QString &inPort) {
        try {
            routing->insertHilevelRouting(out, outPort, in, inPort);
        } catch (const Pxa::DbTransactionFailed &e) {
            return e.message();
        }
        return QString();
    };
    // A device that feeds itself is the shortest loop. Device 4 has no port "vm.direct" either,
    // yet the loop is what gets reported.
    QCOMPARE(refusal(4, QStringLiteral("vm.direct"), 4, QStringLiteral("component.3")),
             QStringLiteral("DB transaction failed: Routing device 4 to device 4 closes a loop"));
    // The existing row already leads from device 1 to device 4, so a row back from 4 to 1 would
    // close a circle of two.
    QCOMPARE(refusal(4, QStringLiteral("vm.direct"), 1, QStringLiteral("system")),
             QStringLiteral("DB transaction failed: Routing device 4 to device 1 closes a loop"));
    // No loop here, as device 5 feeds nothing. What is refused is the pair: an amplifier output
    // cannot drive a hardware input.
    QCOMPARE(refusal(1, QStringLiteral("amp.0"), 5, QStringLiteral("hwi.3")),
             QStringLiteral("DB transaction failed: Output amp.0 cannot feed input hwi.3"));
    // Still the one row of the setup: the three refusals left nothing behind in the table.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM routing;")).toInt(), 1);
    QCOMPARE(refusal(1, QStringLiteral("vm.direct"), 5, QStringLiteral("component.0")), QString());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM routing;")).toInt(), 2);

    // The editor's ports: only the devices' own, and only a pair that fits.
    const QModelIndex outPort = routing->index(0, 2), inPort = routing->index(0, 4);
    // setData answers false, without an exception, and leaves the row alone. "component.9" is not
    // a port of device 4, and "amp.0" is not one of the virtual matrix.
    QVERIFY(!routing->setData(inPort, QStringLiteral("component.9")));
    QVERIFY(!routing->setData(outPort, QStringLiteral("amp.0")));
    QCOMPARE(routing->routingAt(0)->inPortId(), QStringLiteral("component.0"));
    QCOMPARE(routing->routingAt(0)->outPortId(), QStringLiteral("vm.direct"));
    // "component.3" belongs to device 4 and can be fed from "vm.direct", so the same call is
    // accepted.
    QVERIFY(routing->setData(inPort, QStringLiteral("component.3")));
    QCOMPARE(routing->routingAt(0)->inPortId(), QStringLiteral("component.3"));
}

namespace {

// The statements of a second-generation amplifier (device type 176) whose
// stored working preset is the given bytes (bound as a blob literal).
QStringList devicesAmp2Rows(int deviceId, int dspId, const QByteArray &stored, const QString &name = "Amp2")
{
    // The bytes go in as hexadecimal digits, so they need no quoting and cannot hold a "%" that a
    // later arg() would take for a place marker. The dsp row comes before the device row that
    // names it. The name is put between quotes as it is and must not contain an apostrophe.
    return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                           "VALUES (%1, 176, 4, 1, X'%2');")
                .arg(dspId)
                .arg(QString::fromLatin1(stored.toHex())),
            QStringLiteral("INSERT INTO device VALUES (%1, 4, '%2', %3);").arg(deviceId).arg(name).arg(dspId)};
}

Pxa::TIAddr devicesAddr(const QString &text)
{
    return Pxa::TIAddr::fromString(text);
}

// The way back from a stored blob to a preset: decode it, then parse the XML. The caller owns the
// result.
std::unique_ptr<Pxa::DPreset> devicesStoredPreset(const QByteArray &stored, Pxl::DCRUniversal &registry)
{
    QByteArray xml = Pxl::decodeStoredPresetXml(stored);
    // The buffer works on the array itself and does not copy it, so "xml" has to stay alive and
    // unchanged until the parsing is done.
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    return std::unique_ptr<Pxa::DPreset>(Pxa::readPresetXml(&buffer, &registry));
}

} // namespace

// Each expected text is the address of an input and the number of one source of it. Type 2 sums
// the sources 0 and 1, type 5 sums 3 and 4, type 7 is the one source 7, and type 16 gives none.
// The last three rows use ports that are no numbered amplifier output and give an empty list.
void TestScenarioDevices::amplifier2OutputSources_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("inputRef");
    QTest::addColumn<int>("inputType");
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("sum of two") << "amp.1" << 2 << 2 << QStringList{"/device[0]/input[2]:0", "/device[0]/input[2]:1"};
    QTest::newRow("analog sum") << "amp.1" << 2 << 5 << QStringList{"/device[0]/input[2]:3", "/device[0]/input[2]:4"};
    QTest::newRow("single") << "amp.1" << 0 << 7 << QStringList{"/device[0]/input[0]:7"};
    QTest::newRow("off") << "amp.1" << 2 << 16 << QStringList{};
    QTest::newRow("hardware output") << "hwo.0" << 2 << 2 << QStringList{};
    QTest::newRow("no number") << "amp" << 2 << 2 << QStringList{};
    QTest::newRow("other kind") << "xyz.1" << 2 << 2 << QStringList{};
}

// Builds the path that outputSources() has to follow backwards: from the port "amp.1" to output 1,
// over its input-ref to an input, and from the type of that input to the sources.
void TestScenarioDevices::amplifier2OutputSources()
{
    QFETCH(QString, port);
    QFETCH(int, inputRef);
    QFETCH(int, inputType);
    QFETCH(QStringList, sources);
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    // The number of outputs in the working preset decides the list of output ports: four children
    // give "amp.0" to "amp.3".
    preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 4);
    // The data row names the input, and its type is set on the same input one line later. The
    // "single" row uses input 0, so a result fixed to input 2 would be noticed.
    QVERIFY(preset->setValue(devicesAddr(QStringLiteral("/device/output[1]/input-ref")), inputRef));
    QVERIFY(preset->setValue(devicesAddr(QStringLiteral("/device/input[%1]/inputtype").arg(inputRef)), inputType));
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    QList<Pxl::Amplifier2Object *> amplifiers = m_manager->devicesModel()->amplifier2Objects();
    QCOMPARE(amplifiers.size(), 1);
    Pxl::Amplifier2Object *amplifier = amplifiers.first();
    QCOMPARE(amplifier->outputPorts(), (QStringList{"amp.0", "amp.1", "amp.2", "amp.3"}));
    QVERIFY(!amplifier->inputPorts().isEmpty());
    QVERIFY(amplifier->inputPorts().first().startsWith(QLatin1String("hwi.")));
    // The test is for "amp." with the dot, so the port "amp" without a number counts as
    // unsupported too and has to log the warning. The "off" row has an empty result as well, but a
    // valid port, and must stay silent.
    if (!port.startsWith(QLatin1String("amp.")))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unsupported port type for Amplifier2Object: "
                                                                     "Amp2 / %1  - not implemented!")
                                                          .arg(port)));
    QStringList found;
    for (const Pxl::AmplifierGenericObject::Source &source : amplifier->outputSources(port))
        found << QStringLiteral("%1:%2").arg(source.first.toString()).arg(source.second);
    QCOMPARE(found, sources);
}

// Edits of the working preset are gathered: each is announced at once, while the encoding and
// storing of the whole preset waits until the edits pause. The ten edits lie 5 ms apart, too close
// for a write in between.
void TestScenarioDevices::amplifier2WritesOneUserPresetPerBurst()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(amplifier);
    QSignalSpy changes(amplifier, &Pxl::AbstractPersistentObject::somethingChanged);
    const QByteArray before = scalar(QStringLiteral("SELECT user_preset FROM dsp;")).toByteArray();
    for (int i = 0; i < 10; ++i) {
        // The values alternate, so that each of the ten calls is a real change. The last one has i
        // = 9, which is odd, and sets 3, the value expected in the stored preset below.
        QVERIFY(amplifier->activePreset()->setValue(devicesAddr(QStringLiteral("/device/input[0]/inputtype")),
                                                    i % 2 ? 3 : 4));
        QTest::qWait(5);
    }
    QVERIFY(amplifier->isWriteBackPending());
    // Waiting lets the event loop run, which the delayed write back needs. The column in the
    // database is awaited separately, because it is written later than the point at which the
    // preset counts as handed over.
    QTRY_VERIFY(!amplifier->isWriteBackPending());
    QTRY_VERIFY(scalar(QStringLiteral("SELECT user_preset FROM dsp;")).toByteArray() != before);
    // A second, superfluous write back would arrive within this pause and raise the count of
    // "dsp.user_preset" to 2.
    QTest::qWait(150);
    QStringList keys;
    for (const QList<QVariant> &change : qAsConst(changes))
        keys << change.first().toString();
    // One stored preset for the burst, but one audio change for each edit: listeners are told of
    // changes without waiting for the write.
    QCOMPARE(keys.count(QStringLiteral("dsp.user_preset")), 1);
    QCOMPARE(keys.count(QStringLiteral("calc.preset_audio")), 10);
    std::unique_ptr<Pxa::DPreset> stored =
        devicesStoredPreset(scalar(QStringLiteral("SELECT user_preset FROM dsp;")).toByteArray(), *m_registry);
    QVERIFY(stored);
    QCOMPARE(stored->value(devicesAddr(QStringLiteral("/device/input[0]/inputtype"))).toInt(), 3);

    // A name is no audio change, but it is written back as well.
    changes.clear();
    // The name goes the same way into the database. What differs is the announcement:
    // "calc.preset_audio" must not appear, or renaming a preset would count as a change of the
    // sound.
    QVERIFY(amplifier->activePreset()->setValue(devicesAddr(QStringLiteral("/device/name")), QStringLiteral("Hall")));
    QTRY_VERIFY(!amplifier->isWriteBackPending());
    for (const QList<QVariant> &change : qAsConst(changes))
        QVERIFY(change.first().toString() != QLatin1String("calc.preset_audio"));
    QVERIFY(m_manager->writePendingValues());
    stored = devicesStoredPreset(scalar(QStringLiteral("SELECT user_preset FROM dsp;")).toByteArray(), *m_registry);
    QCOMPARE(stored->value(devicesAddr(QStringLiteral("/device/name"))).toString(), QStringLiteral("Hall"));
}

// No time passes between the edit and the save, so the delayed write back cannot have run.
// writePendingValues() has to carry it out itself first; otherwise the save would store the preset
// as it was before the edit.
void TestScenarioDevices::forcedSaveStoresTheLatestEdit()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(amplifier->activePreset()->setValue(devicesAddr(QStringLiteral("/device/input[1]/inputtype")), 7));
    QVERIFY(amplifier->isWriteBackPending());
    QVERIFY(m_manager->writePendingValues());
    // The pending write is used up by the forced one and does not come a second time later.
    QVERIFY(!amplifier->isWriteBackPending());
    std::unique_ptr<Pxa::DPreset> stored =
        devicesStoredPreset(scalar(QStringLiteral("SELECT user_preset FROM dsp;")).toByteArray(), *m_registry);
    QVERIFY(stored);
    QCOMPARE(stored->value(devicesAddr(QStringLiteral("/device/input[1]/inputtype"))).toInt(), 7);
}

// A stored preset may be plain XML or enciphered, and both can be read. Writing produces the
// enciphered form in either case, so a plain row is converted by the first edit that is saved.
void TestScenarioDevices::plainXmlRowIsStoredEncipheredAfterTheNextWrite()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    const QByteArray plain = Pxa::presetToXmlBytes(preset.get());
    QVERIFY(plain.startsWith("<?xml version=\"1.0\""));
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, plain)));
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(amplifier);
    // The edit is needed: the preset is written back because it changed, and writePendingValues()
    // without a change would have nothing to store.
    QVERIFY(amplifier->activePreset()->setValue(devicesAddr(QStringLiteral("/device/input[1]/inputtype")), 8));
    QVERIFY(m_manager->writePendingValues());
    const QByteArray stored = scalar(QStringLiteral("SELECT user_preset FROM dsp;")).toByteArray();
    // Looks for the start of an XML file and for an element name from inside it. Reading the blob
    // back afterwards shows that the content is still there.
    QVERIFY(!stored.startsWith("<?xml"));
    QVERIFY(!stored.contains("inputtype"));
    QCOMPARE(devicesStoredPreset(stored, *m_registry)
                 ->value(devicesAddr(QStringLiteral("/device/input[1]/inputtype")))
                 .toInt(),
             8);
}

// The second column is the part of the name that stays when a number is added. It is the name cut
// to 20 characters, which leaves room for a blank and a digit within 22.
void TestScenarioDevices::findOrAddPresetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("short") << "Main" << "Main";
    QTest::newRow("20 characters") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOPQRST";
    QTest::newRow("21 characters") << "ABCDEFGHIJKLMNOPQRSTU" << "ABCDEFGHIJKLMNOPQRST";
    QTest::newRow("22 characters") << "ABCDEFGHIJKLMNOPQRSTUV" << "ABCDEFGHIJKLMNOPQRST";
}

// A name is kept up to 22 characters as long as it is free. When a preset with other content has
// it already, the name is cut to 20 and numbered: "ABCDEFGHIJKLMNOPQRSTU" is stored whole, and the
// next one becomes "ABCDEFGHIJKLMNOPQRST 1".
void TestScenarioDevices::findOrAddPresetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QVERIFY(openWorking({}));
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(m_manager->presetsModel());
    QVERIFY(presets);
    Pxl::PresetDeviceSpec spec;
    spec.category = DeviceObject::Amplifier2;
    spec.vendorId = 4;
    spec.deviceTypeId = 176;
    spec.modelId = 1;
    // The variants have the same name and differ in one input type, so a new row can come from
    // nothing but the content.
    const auto variant = [this, &name](int inputType) {
        std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), name);
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/input[0]/inputtype")), inputType);
        return preset;
    };
    std::unique_ptr<Pxa::DPreset> first = variant(3);
    const int firstId = presets->findOrAddPreset(*first, spec);
    // Id 1 is the preset of the virtual matrix, so the first user preset lies above it.
    QVERIFY(firstId > 1);
    QCOMPARE(presets->objectAt(presets->rowOfId(firstId))->name(), name.left(22));
    // The same content comes back as the same row.
    std::unique_ptr<Pxa::DPreset> again = variant(3);
    // The same content under the same spec finds the stored row, and no second one is added.
    QCOMPARE(presets->findOrAddPreset(*again, spec), firstId);
    std::unique_ptr<Pxa::DPreset> second = variant(4);
    const int secondId = presets->findOrAddPreset(*second, spec);
    QCOMPARE(presets->objectAt(presets->rowOfId(secondId))->name(), prefix + QStringLiteral(" 1"));
    // The preset that was passed in is renamed too, so its own device name agrees with the name in
    // the row.
    QCOMPARE(Pxa::presetDeviceName(*second), prefix + QStringLiteral(" 1"));
    std::unique_ptr<Pxa::DPreset> third = variant(7);
    const int thirdId = presets->findOrAddPreset(*third, spec);
    QCOMPARE(presets->objectAt(presets->rowOfId(thirdId))->name(), prefix + QStringLiteral(" 2"));
    // Equal to the one stored under " 1".
    std::unique_ptr<Pxa::DPreset> secondAgain = variant(4);
    // The preset asked for carries the plain name, the stored one the name with " 1". The search
    // still finds it, so the numbered names have to be taken into account when contents are
    // compared.
    QCOMPARE(presets->findOrAddPreset(*secondAgain, spec), secondId);
    // Another profile keeps the name.
    Pxl::PresetDeviceSpec other = spec;
    other.modelId = 2;
    std::unique_ptr<Pxa::DPreset> elsewhere = variant(8);
    const int elsewhereId = presets->findOrAddPreset(*elsewhere, other);
    QCOMPARE(presets->objectAt(presets->rowOfId(elsewhereId))->name(), name.left(22));
    // The four are the variants with the types 3, 4 and 7 and the one under the other spec. The
    // repeated calls added none, and the preset of the virtual matrix is not counted.
    QCOMPARE(presets->userPresetCount(), 4);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset_device_spec;")).toInt(), 2);
}

// A device spec lives as long as a preset uses it. Two presets with different specs are stored and
// removed one after the other, and each removal has to take its own spec and nothing of the other.
void TestScenarioDevices::deletingTheLastPresetOfASpecRemovesTheSpec()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(m_manager->presetsModel());
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetDeviceSpec systemSpec;
    systemSpec.category = DeviceObject::LoudspeakerSystem;
    systemSpec.systemType = QStringLiteral("LA12");
    systemSpec.components = {{QStringLiteral("LA12.top"), 0.0}, {QStringLiteral("LA12.mid"), 2.5}};
    const int systemPreset = presets->addPreset(*preset, systemSpec);
    // The spec is not passed here: it is taken from the amplifier, which the comparison with
    // presetDeviceSpec() below confirms.
    const int ampPreset = presets->addDevicePreset(amplifier, QStringLiteral("Hall"));
    QVERIFY(systemPreset > 1);
    QVERIFY(ampPreset > systemPreset);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset_device_spec_component;")).toInt(), 2);
    auto *specs = qobject_cast<Pxl::DeviceSpecModel *>(m_manager->deviceSpecModel());
    QCOMPARE(specs->rowCount(), 2);
    Pxl::PresetObject *ampObject = presets->presetObjectAt(presets->rowOfId(ampPreset));
    QVERIFY(ampObject->deviceSpec());
    QCOMPARE(ampObject->deviceSpec()->spec(), amplifier->presetDeviceSpec());
    // The reference to the preset is a dsp column and waits like other values until it is written.
    // The working preset was the source of this preset, so the amplifier does not count as
    // modified.
    amplifier->setLocalPreset(ampObject);
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalar(QStringLiteral("SELECT local_preset_id FROM dsp;")).toInt(), ampPreset);
    QVERIFY(!amplifier->isPresetModified());

    // The column is NULL in the database right away, without a call of writePendingValues(). A
    // reference left behind would name a row that is gone, and the amplifier object lets go of the
    // pointer as well.
    ampObject->removeFromDb();
    QVERIFY(scalar(QStringLiteral("SELECT local_preset_id FROM dsp;")).isNull());
    QCOMPARE(amplifier->localPreset(), nullptr);
    // What is left is the spec of the loudspeaker system, whose preset still exists.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset_device_spec;")).toInt(), 1);
    QCOMPARE(specs->rowCount(), 1);
    presets->presetObjectAt(presets->rowOfId(systemPreset))->removeFromDb();
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset_device_spec;")).toInt(), 0);
    // The two component rows go together with the spec they belong to.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset_device_spec_component;")).toInt(), 0);
    // The virtual matrix preset stays.
    presets->virtualMatrixPresetObject()->removeFromDb();
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset WHERE id=1;")).toInt(), 1);
}

// A preset is verified before anything of it is applied. When that fails, the amplifier has to be
// exactly as before: same working preset, no local preset and no signal.
void TestScenarioDevices::refusedLocalPresetChangesNothing()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(m_manager->presetsModel());
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    // A preset whose input names a speaker preset that nothing installed lists.
    std::unique_ptr<Pxa::DPreset> foreign = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    Pxl::setSpeakerPresetRef(*foreign, devicesAddr(QStringLiteral("/device/input[0]/speaker-preset-ref")),
                             {QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("L1")});
    // A second difference, one that would be valid by itself. If setLocalPreset() applied values
    // before it found the bad reference, this input type would show up in the comparison of the
    // XML.
    foreign->setValue(devicesAddr(QStringLiteral("/device/input[1]/inputtype")), 9);
    const int id = presets->addPreset(*foreign, amplifier->presetDeviceSpec());
    QVERIFY(id > 1);
    // The whole working preset as text, so the comparison after the refusal covers every value and
    // not just the two that were set.
    const QByteArray before = Pxa::presetToXmlBytes(amplifier->activePreset());
    QSignalSpy changes(amplifier, &Pxl::AbstractPersistentObject::somethingChanged);
    try {
        amplifier->setLocalPreset(presets->presetObjectAt(presets->rowOfId(id)));
        QFAIL("the preset was taken");
    } catch (const Pxl::PresetVerificationError &e) {
        // message() is the full text with its prefix, problem() the bare reason.
        QCOMPARE(e.message(), QStringLiteral("PresetVerificationError: Missing speaker definition"));
        QCOMPARE(e.problem(), QStringLiteral("Missing speaker definition"));
    }
    QCOMPARE(Pxa::presetToXmlBytes(amplifier->activePreset()), before);
    QVERIFY(amplifier->localPreset() == nullptr);
    // True because no local preset is set: there is nothing that the working preset could agree
    // with.
    QVERIFY(amplifier->isPresetModified());
    QCOMPARE(changes.count(), 0);
}

// specId() looks for an equal spec and adds one when there is none. Cluster setup, component types
// and mount angles are part of what is compared.
void TestScenarioDevices::specIdStoresEachSpecOnce()
{
    QVERIFY(openWorking({}));
    auto *specs = qobject_cast<Pxl::DeviceSpecModel *>(m_manager->deviceSpecModel());
    Pxl::PresetDeviceSpec spec;
    spec.category = DeviceObject::LoudspeakerSystem;
    spec.systemType = QStringLiteral("LA12");
    spec.clusterSetup = QStringLiteral("flown");
    spec.components = {{QStringLiteral("LA12.top"), 0.0}, {QStringLiteral("LA12.mid"), 2.5}};
    Pxl::PresetDeviceSpec turned = spec;
    turned.components[1].mountAngle = 3.0;
    Pxl::PresetDeviceSpec unknownAngle = spec;
    // NaN is not equal to itself, so a spec with an unknown angle never matches a stored one, not
    // even its own row. Each call adds another.
    unknownAngle.components[1].mountAngle = std::numeric_limits<double>::quiet_NaN();
    QSqlDatabase db = m_manager->database();
    // specId() writes through the given query and not through the model, so the model is read anew
    // after each call to know the row.
    const auto idOf = [&](const Pxl::PresetDeviceSpec &s) {
        QSqlQuery query(db);
        const int id = specs->specId(query, s);
        specs->resetFromDb();
        return id;
    };
    const int first = idOf(spec);
    QCOMPARE(idOf(spec), first);
    QVERIFY(idOf(turned) != first);
    const int nan = idOf(unknownAngle);
    QVERIFY(idOf(unknownAngle) != nan);
    // The rows are the spec, the one with the angle 3.0 and two with the unknown angle. The
    // repeated first spec added none.
    QCOMPARE(specs->rowCount(), 4);
    Pxl::DeviceSpecObject *stored = specs->specAt(specs->rowOfId(first));
    QCOMPARE(stored->spec(), spec);
    // A spec that names no vendor, type or model has vendor 0xff and zeros for the rest, and it
    // shows up in this text.
    QCOMPARE(stored->identityText(), QStringLiteral("0xff:0000:0000"));
    // Nothing of the speaker library is installed.
    QCOMPARE(stored->name(), QStringLiteral("-- unknown --"));
    QCOMPARE(stored->outputChannelCount(), 0);
    QVERIFY(stored->identity().modelIds.isEmpty());
}

// Both rows make the same changes. They differ in when the filter reports them: one by one, or
// gathered until the transition ends.
void TestScenarioDevices::signalFilter_data()
{
    QTest::addColumn<bool>("inTransition");
    QTest::newRow("outside a transition") << false;
    QTest::newRow("inside a transition") << true;
}

// The filter turns changes of devices, scenario and routing into one signal that says what kind of
// change it was. During a transition general changes are held back and reported once at its end,
// while changes of the atmosphere and of the input signal are passed on at once.
void TestScenarioDevices::signalFilter()
{
    QFETCH(bool, inTransition);
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QStringList rows = devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset));
    rows << QStringLiteral("INSERT INTO device VALUES (5, 9, 'Other', NULL);");
    QVERIFY(openWorking(rows));
    auto *filter = qobject_cast<Pxl::ScenarioSignalFilter *>(m_manager->signalFilter());
    QVERIFY(filter);
    QSignalSpy changes(filter, &Pxl::ScenarioSignalFilter::audioRelevantChange);
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);

    // Ignored keys never count.
    amplifier->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
    amplifier->setValue(QStringLiteral("dsp.unique_id"), 99);
    QCOMPARE(changes.count(), 0);

    // With a null manager the guard opens no transition. Both data rows can then use the same
    // guard and the same reset below.
    auto guard = std::make_unique<Pxl::ScenarioDbManager::TransitionGuard>(inTransition ? m_manager.get() : nullptr);
    amplifier->setFilterState(DeviceObject::UpToDate);
    amplifier->setValue(QStringLiteral("dsp.master_gain"), -6.0);
    m_manager->scenario()->setValue(QStringLiteral("coherent_threshold"), 42);
    // Atmosphere and input signal go at once, whatever is open.
    m_manager->scenario()->setValue(QStringLiteral("temperature"), 31.5);
    m_manager->scenario()->setValue(QStringLiteral("excitation_spectrum"), 3);
    QList<Pxl::AudioChangeInfo> infos;
    for (const QList<QVariant> &change : qAsConst(changes))
        infos << change.first().value<Pxl::AudioChangeInfo>();
    if (inTransition) {
        // Just the temperature and the excitation spectrum came through. The filter state, the
        // gain and the threshold are waiting, which isPending() tells.
        QCOMPARE(infos.size(), 2);
        QVERIFY(filter->isPending());
    } else {
        // filter_state with its dependent key, the gain, the threshold.
        QCOMPARE(infos.size(), 6);
        QVERIFY(!infos.first().atmosphere && !infos.first().inputSignal && !infos.first().system);
    }
    // The last two are the temperature and then the spectrum, in the order they were set, in both
    // data rows. Each sets one flag and not the other.
    QVERIFY(infos.at(infos.size() - 2).atmosphere && !infos.at(infos.size() - 2).inputSignal);
    QVERIFY(infos.last().inputSignal && !infos.last().atmosphere);
    changes.clear();
    // Ends the transition. The changes held back come out as one signal, however many there were;
    // without a transition nothing was held back and nothing more comes.
    guard.reset();
    QCOMPARE(changes.count(), inTransition ? 1 : 0);
    QVERIFY(!filter->isPending());
    if (inTransition) {
        // A general change is one with none of the flags set.
        const Pxl::AudioChangeInfo general = changes.first().first().value<Pxl::AudioChangeInfo>();
        QVERIFY(!general.atmosphere && !general.inputSignal && !general.system);
    }

    // Routing rows are general changes.
    changes.clear();
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    // Adding a row changes several columns at once but must arrive as one change. The transition
    // is over by now, so it is not held back.
    routing->connectPorts(m_manager->devicesModel()->virtualMatrix(), QStringLiteral("vm.direct"),
                          m_manager->devicesModel()->deviceObjectAt(m_manager->devicesModel()->rowOfId(5)),
                          QStringLiteral("component.0"));
    QCOMPARE(changes.count(), 1);
}

// The testers listen to the signals of the models and check their structure at each change. The
// second half of the test therefore makes changes of every kind, rows added, edited and removed,
// while they are attached.
void TestScenarioDevices::modelsPassTheModelTester()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QStringList rows = devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset));
    rows << QStringLiteral("INSERT INTO device VALUES (5, 9, 'Other', NULL);")
         << QStringLiteral("INSERT INTO routing VALUES (1, 1, 'vm.direct', 5, 'component.0', 0);");
    QVERIFY(openWorking(rows));
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_manager->routingModel());
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(m_manager->presetsModel());
    auto *specs = qobject_cast<Pxl::DeviceSpecModel *>(m_manager->deviceSpecModel());
    const QList<QAbstractItemModel *> models{devices, routing, presets, specs};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    // In this mode a broken rule is reported as a failure of the running test.
    for (QAbstractItemModel *model : models)
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    QCOMPARE(devices->data(devices->index(devices->rowOfId(4), 0), Pxl::DevicesModel::DeviceObjectRole)
                 .value<Pxl::DeviceObject *>(),
             devices->amplifier2Objects().first());
    // The picture belongs to column 2 alone. Column 1 has to answer with an invalid value, not
    // with an empty picture.
    QVERIFY(!devices->data(devices->index(0, 2), Qt::DecorationRole).value<QPixmap>().isNull());
    QVERIFY(!devices->data(devices->index(0, 1), Qt::DecorationRole).isValid());
    // The port in column 2 can be edited, the device name in column 1 cannot.
    QCOMPARE(routing->flags(routing->index(0, 2)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    QCOMPARE(routing->flags(routing->index(0, 1)), Qt::ItemIsEnabled);
    // Changes through every model while the testers watch.
    presets->addDevicePreset(devices->amplifier2Objects().first(), QStringLiteral("Watched"));
    routing->connectPorts(devices->virtualMatrix(), QStringLiteral("vm.direct"),
                          devices->deviceObjectAt(devices->rowOfId(5)), QStringLiteral("component.3"));
    // Row 0 is the routing row from the setup, which fed "component.0". It moves to a port that
    // nothing else feeds, as the row just added took "component.3".
    QVERIFY(routing->setData(routing->index(0, 4), QStringLiteral("component.30")));
    routing->removeRows(0, 1);
    QCOMPARE(routing->rowCount(), 1);
    // The row that is left feeds device 5, so this removal changes the routing model as well as
    // the devices model. The virtual matrix and the amplifier remain.
    devices->deviceObjectAt(devices->rowOfId(5))->removeFromDb();
    QCOMPARE(devices->rowCount(), 2);
    QVERIFY(devices->isConsistent());
}

namespace {

// The rows of one loudspeaker system at (2, 3, 8) turned to 90 degrees. QString::arg replaces
// every occurrence of the lowest marker, so the first arg(id) fills both places of %1 in the
// device row.
QStringList devicesSystemRows(int id, const QString &type, const QStringList &components, bool mute = false,
                              bool solo = false)
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, 'LS %1', NULL);").arg(id),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_mute, is_solo) VALUES (%1, '%2', 2, 3, 8, 90, -1, %3, "
                                    "%4);")
                         .arg(id)
                         .arg(type)
                         .arg(mute ? 1 : 0)
                         .arg(solo ? 1 : 0)};
    // The component rows are inserted in the order of the list, and the tests count on it: the
    // position in the list is the index in "component.N" and in componentAt().
    for (const QString &component : components)
        rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                               "filter_setting) VALUES (%1, '%2', 1.5, 0, 3);")
                    .arg(id)
                    .arg(component);
    return rows;
}

} // namespace

// System 5 has four kinds of component, at the indexes 0 to 3: a frame, a box of two inputs, one
// without inputs and a type that is not installed. System 6 is of category 4, where the components
// do not matter for the in-ports.
void TestScenarioDevices::loudspeakerSystemPortsAndComponents()
{
    QStringList rows = devicesSystemRows(5, QStringLiteral("LA12"), {"LA12.top", "LA12.box", "LA12.sub", "LA12.x"});
    rows << devicesSystemRows(6, QStringLiteral("C4"), {"LA12.box"});
    const QString path = m_folder->filePath(QStringLiteral("systems.db"));
    QStringList edits = devicesClearedEdits(17);
    edits << rows;
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, edits));
    DevicesFakeSpeakerLibrary library;
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), nullptr, &library);
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    QVERIFY(devices);
    QCOMPARE(devices->loudspeakerSystemCount(), 2);
    Pxl::LoudspeakerSystemObject *system = devices->loudspeakerSystems().first();
    QCOMPARE(system->componentCount(), 4);
    // The frame and the unknown type have no in-ports.
    QCOMPARE(system->inputPorts(), (QStringList{"component.1.0", "component.1.1", "component.2"}));
    // One port for the whole system although it holds an "LA12.box", which alone would give two.
    QCOMPARE(devices->loudspeakerSystems().last()->inputPorts(), QStringList{"system"});
    QCOMPARE(system->position(), QVector3D(2, 3, 8));
    // The line starts at (2, 3), and with the direction 90 and the length 1 it ends at (2, 2): y
    // becomes smaller. The tolerance allows for the rounding of sine and cosine.
    const QLineF line = system->directionLine(1.0);
    QVERIFY(qAbs(line.x2() - 2.0) < 1e-6);
    QVERIFY(qAbs(line.y2() - 2.0) < 1e-6);
    const Pxl::PresetDeviceSpec spec = system->presetDeviceSpec();
    QCOMPARE(spec.systemType, QStringLiteral("LA12"));
    QCOMPARE(spec.components.size(), 4);
    QCOMPARE(spec.components[1].componentType, QStringLiteral("LA12.box"));
    QCOMPARE(spec.components[1].mountAngle, 1.5);
    QVERIFY(devices->usesComponentType(QStringLiteral("LA12.sub")));
    QVERIFY(devices->usesSystemType(QStringLiteral("C4")));
    // "LA12.x" is not installed.
    QVERIFY(devices->usesUndefinedDefinitions());
    // A new version that drops a component in use, one that drops nothing,
    // and a definition that is not installed.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^DSD update removes systemIds: .*LA12.sub.*")));
    // The definition offered lacks "LA12.sub", which system 5 uses, so the answer is 2 and the log
    // names what would go.
    QCOMPARE(devices->checkDsdUpdate({QStringLiteral("LA12"), {"LA12", "C4"}, {"LA12.box"}, {"LA12.top"}, {}}), 2);
    // Adding the system type "New" takes nothing away, so the answer is 0 and nothing is logged.
    QCOMPARE(devices->checkDsdUpdate({QStringLiteral("LA12"), {"LA12", "C4", "New"}, {"LA12.box", "LA12.sub"},
                                      {"LA12.top"}, {}}),
             0);
    QCOMPARE(devices->checkDsdUpdate({QStringLiteral("other"), {}, {}, {}, {}}), 0);
    // A component's change arrives as the system's row change.
    QSignalSpy changes(devices, &Pxl::AbstractPersistentObjectsModel::objectChanged);
    // Changes the component without inputs into a box. The component has no row of its own in the
    // devices model, so its keys arrive with the prefix "comp.2." at the row of system 5.
    system->componentAt(2)->setValue(QStringLiteral("component_type"), QStringLiteral("LA12.box"));
    QStringList keys;
    for (const QList<QVariant> &change : qAsConst(changes)) {
        QCOMPARE(change.at(0).toInt(), devices->rowOfId(5));
        keys << change.at(1).toString();
    }
    // The system's rigging follows once both values are in.
    QCOMPARE(keys, (QStringList{"comp.2.filter_setting", "comp.2.component_type", "calc.weight", "calc.delta",
                                "calc.warnings"}));
    // Four components have the indexes 0 to 3, so 4 is the first index out of range and has to
    // throw.
    QVERIFY_EXCEPTION_THROWN(system->componentAt(4), std::out_of_range);
}

// A version 0 file has no columns for mute, solo and auto-EQ. The getters answer false and 0, so a
// system from such a file is heard.
void TestScenarioDevices::loudspeakerSystemOfAnOldFile()
{
    QStringList edits = devicesClearedEdits(0);
    edits << QStringLiteral("INSERT INTO device VALUES (5, 1, 'Old', NULL);")
          << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                            "dir_phi, gain) VALUES (5, 'LA12', 1, 1, 1, 0, 0);");
    const QString path = m_folder->filePath(QStringLiteral("old.db"));
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path, 0, edits, &error), qPrintable(error));
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), nullptr, nullptr);
    Pxl::LoudspeakerSystemObject *system = m_manager->devicesModel()->loudspeakerSystems().value(0);
    QVERIFY(system);
    // The record has the columns of the old table and no more; the missing ones are not added with
    // default values.
    QCOMPARE(system->record(QStringLiteral("ls")).count(), 10);
    QVERIFY(!system->isMute());
    QVERIFY(!system->isSolo());
    QCOMPARE(system->autoEqId(), 0);
    QVERIFY(!system->isEffectivelyMuted());
}

// A system is silent when it is muted itself, or when some other system is solo and it is not.
// System 5 is solo, 6 is muted and 7 is neither, so 6 and 7 are silent for different reasons.
void TestScenarioDevices::effectiveMute()
{
    QStringList rows = devicesSystemRows(5, QStringLiteral("LA12"), {}, false, true);
    rows << devicesSystemRows(6, QStringLiteral("LA12"), {}, true, false)
         << devicesSystemRows(7, QStringLiteral("LA12"), {}, false, false);
    QVERIFY(openWorking(rows));
    const QList<Pxl::LoudspeakerSystemObject *> systems = m_manager->devicesModel()->loudspeakerSystems();
    QCOMPARE(systems.size(), 3);
    QCOMPARE(systems[0]->isEffectivelyMuted(), false);
    QCOMPARE(systems[1]->isEffectivelyMuted(), true);
    QCOMPARE(systems[2]->isEffectivelyMuted(), true);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (Pxl::LoudspeakerSystemObject *system : systems)
        spies.push_back(std::make_unique<QSignalSpy>(system, &Pxl::AbstractPersistentObject::somethingChanged));
    // Taking back the solo changes the state of another object: 7 is heard again. System 6 stays
    // silent through its own mute, and 5 was heard before and after.
    systems[0]->setValue(QStringLiteral("ls.is_solo"), false);
    // Counts the announcements of the computed key alone, since the spy on system 5 also records
    // the change of "ls.is_solo" itself.
    const auto muteChanges = [&spies](int i) {
        int n = 0;
        for (const QList<QVariant> &change : qAsConst(*spies[size_t(i)]))
            n += change.first().toString() == QLatin1String("calc.is_eff_mute") ? 1 : 0;
        return n;
    };
    QCOMPARE(muteChanges(0), 0);
    QCOMPARE(muteChanges(1), 0);
    // A system announces the key when its effective state has really changed. That is true of
    // system 7 alone.
    QCOMPARE(muteChanges(2), 1);
    QCOMPARE(systems[2]->isEffectivelyMuted(), false);
    QCOMPARE(systems[2]->value(QStringLiteral("calc.is_eff_mute")).toBool(), false);
}

void TestScenarioDevices::virtualMatrixPresetMissingStopsTheLoad()
{
    QStringList edits = devicesClearedEdits(17);
    edits << QStringLiteral("DELETE FROM preset WHERE id = 1;");
    const QString path = m_folder->filePath(QStringLiteral("novm.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, edits));
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), nullptr, nullptr);
    QVERIFY(m_manager->loadState() != Pxl::ScenarioDbManager::Ready);
    try {
        // The load has turned the exception into a state. A devices model filled directly, on the
        // manager that is still open, lets the exception itself and its text be seen.
        Pxl::DevicesModel model(m_manager.get());
        model.resetFromDb();
        QFAIL("loaded without the virtual matrix preset");
    } catch (const Pxl::ScenarioDataInconsistency &e) {
        QCOMPARE(e.message(), QStringLiteral("Found inconsistent project data: Virtual matrix preset missing"));
    }
}

// The readable file is the counterpart: it shows that the same steps do replace the scenario when
// the objects can be made.
void TestScenarioDevices::loadWhoseObjectsCannotBeMadeKeepsTheScenario_data()
{
    QTest::addColumn<QString>("preset"); // the XML of a second preset, "" for none
    QTest::addColumn<bool>("loads");
    QTest::newRow("readable file") << "" << true;
    QTest::newRow("preset that does not decode") << "not a preset" << false;
}

// A file whose objects cannot be made from its rows (a preset whose XML does
// not decode) is a failed load: the load answers false, and the working
// scenario, its objects and its check stay as they were.
void TestScenarioDevices::loadWhoseObjectsCannotBeMadeKeepsTheScenario()
{
    QFETCH(QString, preset);
    QFETCH(bool, loads);
    QVERIFY(openWorking({QStringLiteral("UPDATE scenario SET name = 'Kept';")}));
    // Summary, number of listeners and result of the check are taken before the load, because they
    // are compared with what the same manager answers after it.
    const QString keptSummary = m_manager->summaryHtml();
    const int keptListeners = m_manager->listenerObjectsModel()->rowCount();
    const Pxl::FileState keptCheck = m_manager->checkScenario();
    QStringList edits = devicesClearedEdits(17);
    edits << QStringLiteral("UPDATE scenario SET name = 'Loaded';");
    // The preset gets id 2 beside that of the virtual matrix. Its XML column holds a text that is
    // neither enciphered nor XML.
    if (!preset.isEmpty())
        edits << QStringLiteral("INSERT INTO preset (id, name, xml) VALUES (2, 'Broken', '%1');").arg(preset);
    const QString path = m_folder->filePath(QStringLiteral("source.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, edits));
    QSignalSpy reloaded(m_manager.get(), &Pxl::ScenarioDbManager::modelsReloaded);
    if (!loads)
        QTest::ignoreMessage(QtWarningMsg,
                             "Failed to read project: Found inconsistent project data: Preset Broken invalid");
    QCOMPARE(m_manager->loadFromFile(path), loads);
    // The models are announced as reloaded exactly once in both cases. After a failed load views
    // have to read again too, though they find the old content.
    QCOMPARE(reloaded.count(), 1);
    if (loads) {
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM scenario")).toString(), QStringLiteral("Loaded"));
        QVERIFY(m_manager->summaryHtml().startsWith(QStringLiteral("<h3>Loaded</h3>")));
        return;
    }
    QCOMPARE(int(m_manager->checkScenario()), int(keptCheck));
    QCOMPARE(scalar(QStringLiteral("SELECT name FROM scenario")).toString(), QStringLiteral("Kept"));
    // The preset of the virtual matrix is the only one: the row "Broken" has not stayed behind in
    // the working database.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM preset")).toInt(), 1);
    QCOMPARE(m_manager->summaryHtml(), keptSummary);
    QCOMPARE(m_manager->listenerObjectsModel()->rowCount(), keptListeners);
    // Asks the object after the database: rows and objects both have to be back at the kept
    // scenario.
    QCOMPARE(m_manager->scenario()->value(QStringLiteral("name")).toString(), QStringLiteral("Kept"));
}

void TestScenarioDevices::amplifierPresetWithoutDefinitionIsInvalid()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking({}));
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(m_manager->presetsModel());
    Pxl::PresetDeviceSpec spec;
    spec.category = DeviceObject::Amplifier;
    spec.vendorId = 4;
    spec.deviceTypeId = 145;
    spec.modelId = 3;
    // Storing a preset needs no base preset for its device type. It succeeds with a warning, and
    // the preset counts as invalid from then on.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No base preset .*")));
    const int id = presets->addPreset(*preset, spec);
    QVERIFY(id > 1);
    // Announced again for each validation, since isValid() and validatePresets() each log one
    // line.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error while validating preset .+")));
    QVERIFY(!presets->presetObjectAt(presets->rowOfId(id))->isValid());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error while validating preset .+")));
    QVERIFY(!presets->validatePresets());
    // Without a base preset the name is empty; asking for it is not an error.
    QCOMPARE(presets->presetObjectAt(presets->rowOfId(id))->basePresetName(), QString());
}

// The input types 3 and 4 belong to class 0, analog, and 7 and 8 to class 2, digital. The advice
// depends on the classes and not on the types: 3 with 4 differ in type and still give none.
void TestScenarioDevices::inputClassesAndTheVirtualMatrixAdvice_data()
{
    QTest::addColumn<int>("firstType");
    QTest::addColumn<int>("secondType");
    QTest::addColumn<int>("firstClass");
    QTest::addColumn<int>("secondClass");
    QTest::addColumn<bool>("advice");
    QTest::newRow("analog and analog") << 3 << 4 << 0 << 0 << false;
    QTest::newRow("analog and digital") << 3 << 7 << 0 << 2 << true;
    QTest::newRow("digital and digital") << 8 << 7 << 2 << 2 << false;
}

void TestScenarioDevices::inputClassesAndTheVirtualMatrixAdvice()
{
    QFETCH(int, firstType);
    QFETCH(int, secondType);
    QFETCH(int, firstClass);
    QFETCH(int, secondClass);
    QFETCH(bool, advice);
    // Outputs 0 and 1 of a second-generation amplifier, fed by inputs 0 and 1
    // of the given types, drive one system each.
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    // Output 0 takes input 0 and output 1 takes input 1, so the first type reaches the first
    // system alone and the second type the second.
    QVERIFY(preset->setValue(devicesAddr(QStringLiteral("/device/output[0]/input-ref")), 0));
    QVERIFY(preset->setValue(devicesAddr(QStringLiteral("/device/output[1]/input-ref")), 1));
    QVERIFY(preset->setValue(devicesAddr(QStringLiteral("/device/input[0]/inputtype")), firstType));
    QVERIFY(preset->setValue(devicesAddr(QStringLiteral("/device/input[1]/inputtype")), secondType));
    QStringList edits = devicesClearedEdits(17);
    edits << devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))
          << devicesSystemRows(5, QStringLiteral("LA12"), {"LA12.sub"})
          << devicesSystemRows(6, QStringLiteral("LA12"), {"LA12.sub"})
          << QStringLiteral("INSERT INTO routing VALUES (1, 4, 'amp.0', 5, 'component.0', 0);")
          << QStringLiteral("INSERT INTO routing VALUES (2, 4, 'amp.1', 6, 'component.0', 0);");
    const QString path = m_folder->filePath(QStringLiteral("classes.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, edits));
    DevicesFakeSpeakerLibrary library;
    m_manager = Pxl::ScenarioDbManager::openReadOnly(path, m_registry.get(), nullptr, &library);
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    const QList<Pxl::LoudspeakerSystemObject *> systems = devices->loudspeakerSystems();
    QCOMPARE(systems.size(), 2);
    QCOMPARE(Pxl::inputClassOfObject(systems[0]), firstClass);
    QCOMPARE(Pxl::inputClassOfObject(systems[1]), secondClass);
    const QMultiMap<int, int> ids = Pxl::feedingAmplifierInputs(systems[0]);
    // The map is keyed by the device id of the amplifier. The single key 4 says that system 5 is
    // fed from one input of one amplifier.
    QCOMPARE(ids.keys(), QList<int>{4});
    const QList<DeviceObject::Warning> warnings = devices->virtualMatrix()->warnings();
    // The missing warning is the expected result here, and nothing is left to compare.
    if (!advice) {
        QVERIFY(warnings.isEmpty());
        return;
    }
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().first, 1);
    // Without auto-EQs both systems form the group of no auto-EQ: an empty name.
    QCOMPARE(warnings.first().second, QStringLiteral("Subsystem(s) \"\"<br/>contain both analog and digital "
                                                     "sources.<br/>Some functions won't work properly."));
}

// The provider hands out the preset of the amplifier itself, not a copy, and has to notice when
// the amplifier disappears.
void TestScenarioDevices::presetProviderFollowsTheAmplifier()
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetProviderA2o provider(amplifier);
    QCOMPARE(provider.preset(), amplifier->activePreset());
    QCOMPARE(provider.availability(), int(Pxl::PresetProvider::Available));
    QVERIFY(provider.limitsInputSources());
    int succeeded = 0;
    int failed = 0;
    provider.resync([&succeeded]() { ++succeeded; }, [&failed]() { ++failed; });
    // resync() never calls back from within the call. The caller may finish its own work first,
    // and the answer comes through the event loop.
    QCOMPARE(succeeded, 0);
    QTRY_COMPARE(succeeded, 1);
    amplifier->removeFromDb();
    // After the removal the provider answers null in place of a pointer to a preset that is gone.
    QTRY_COMPARE(provider.availability(), int(Pxl::PresetProvider::NotReadable));
    QCOMPARE(provider.preset(), nullptr);
    // Removing the amplifier does not count as a failed resync, since the one asked for had been
    // answered already.
    QCOMPARE(failed, 0);
}

// One update is expected when the mapped device was not ready to sync as the provider was made but
// is at the commit. A device that was ready from the start, one that is in sync or syncing at the
// commit, one deleted in between and no device at all get none.
void TestScenarioDevices::presetProviderUpdatesTheMappedDevice_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<int>("stateWhenMade");
    QTest::addColumn<int>("stateWhenCommitted");
    QTest::addColumn<bool>("deletedBefore");
    QTest::addColumn<int>("updates");
    QTest::newRow("in sync, then ready") << true << int(Pxl::Orv::InSync) << int(Pxl::Orv::ReadyToSync) << false << 1;
    QTest::newRow("ready when made") << true << int(Pxl::Orv::ReadyToSync) << int(Pxl::Orv::ReadyToSync) << false << 0;
    QTest::newRow("still in sync") << true << int(Pxl::Orv::InSync) << int(Pxl::Orv::InSync) << false << 0;
    QTest::newRow("syncing") << true << int(Pxl::Orv::InSync) << int(Pxl::Orv::Syncing) << false << 0;
    QTest::newRow("mapping ended") << true << int(Pxl::Orv::InSync) << int(Pxl::Orv::ReadyToSync) << true << 0;
    QTest::newRow("not mapped") << false << 0 << 0 << false << 0;
}

void TestScenarioDevices::presetProviderUpdatesTheMappedDevice()
{
    QFETCH(bool, mapped);
    QFETCH(int, stateWhenMade);
    QFETCH(int, stateWhenCommitted);
    QFETCH(bool, deletedBefore);
    QFETCH(int, updates);
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QVERIFY(openWorking(devicesAmp2Rows(4, 3, Pxl::encodeStoredPresetXml(*preset))));
    Pxl::Amplifier2Object *amplifier = m_manager->devicesModel()->amplifier2Objects().value(0);
    // Declared before the provider, so on leaving the test the provider is destroyed first.
    auto device = std::make_unique<FakeMappedDevice>();
    // The provider looks at the state when it is made, so this line has to come before its
    // construction and the second assignment after it.
    device->state = stateWhenMade;
    Pxl::PresetProviderA2o provider(amplifier, mapped ? device.get() : nullptr);
    device->state = stateWhenCommitted;
    int counted = 0;
    // The provider was given a plain pointer. Deleting the device before the commit checks that it
    // notices the end of the mapping and does not use the object.
    if (deletedBefore)
        device.reset();
    provider.commitPreset();
    // When the device has been deleted there is no counter to read, and the 0 set above stands for
    // no update.
    if (device)
        counted = device->updates;
    QCOMPARE(counted, updates);
    QCOMPARE(provider.preset(), amplifier->activePreset());
}

void TestScenarioDevices::crc32CheckValue()
{
    // The bytes "123456789" are the customary test input for CRC-32, and 0xCBF43926 is its known
    // result. It fixes polynomial, bit order, start value and final inversion at once.
    QCOMPARE(Pxa::Crc32::compute(QByteArrayLiteral("123456789")), 0xCBF43926u);
    // With no bytes the start value and the final inversion cancel out, which leaves 0.
    QCOMPARE(Pxa::Crc32::compute(QByteArray()), 0u);
}

HALCYRA_GUI_TEST_MAIN(TestScenarioDevices)
// A new version of an installed definition that changes the number of inputs
// of a speaker component: a system routed through its components' in-ports
// (named after the inputs) would keep routing rows that no longer reach
// them, so the verification finds the update breaking the scenario, as one
// that drops something in use; a system of category 3 or 4 has its own
// in-port and keeps it. Through the program's speaker library, with the
// definitions built from tests/support/dsdsources installed.
void TestScenarioDevices::definitionUpdateThatReroutesASystemIsRefused_data()
{
    // The first and the last row make the same change to the box. What differs is the system it is
    // used in: the array is routed through the ports of its components, the line through its own.
    QTest::addColumn<QString>("systemType");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused");
    QTest::newRow("box without inputs, array") << QStringLiteral("kv.full.array") << QStringLiteral("no inputs") << true;
    QTest::newRow("box of two inputs, array") << QStringLiteral("kv.full.array") << QStringLiteral("two inputs") << true;
    // A new name leaves the in-ports as they are, so the changed definition by itself is no reason
    // to refuse it.
    QTest::newRow("box renamed, array") << QStringLiteral("kv.full.array") << QStringLiteral("renamed") << false;
    QTest::newRow("box without inputs, line of its own in-port")
        << QStringLiteral("kv.full.line") << QStringLiteral("no inputs") << false;
}

// Opens a scenario with one system of two boxes, writes a changed definition of "kv.full" to a
// file and has the manager verify it against the scenario.
void TestScenarioDevices::definitionUpdateThatReroutesASystemIsRefused()
{
    QFETCH(QString, systemType);
    QFETCH(QString, change);
    QFETCH(bool, refused);
    // The folder of the sources comes from the environment. If it is not set, the definitions are
    // not found there, and the check of services.installed below is the place that tells.
    HalcyraTest::ScenarioServices services(HalcyraTest::demoDefinitionArchives(
        qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/definitions/fuzz_speakerarchive")));
    QVERIFY(services.installed);
    const QString path = m_folder->filePath(QStringLiteral("working.db"));
    QStringList edits = devicesClearedEdits(17);
    edits << QStringLiteral("INSERT INTO device VALUES (5, 1, 'LS 5', NULL);")
          << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                            "dir_phi, gain, is_mute, is_solo) VALUES (5, '%1', 0, 0, 4, 0, 0, 0, 0);")
                 .arg(systemType);
    for (int c = 0; c < 2; ++c)
        edits << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                                "filter_setting) VALUES (5, 'kv.full.box', 0, 0, 0);");
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, edits));
    // Kept in a local and not in m_manager. It is declared after the services whose configuration
    // it was opened with, so it is destroyed before them.
    const Pxl::ScenarioDbManager::Handle manager =
        Pxl::ScenarioDbManager::openStateDatabase(services.configuration, path);
    QVERIFY(manager && manager->loadState() == Pxl::ScenarioDbManager::Ready);
    QCOMPARE(manager->devicesModel()->loudspeakerSystemCount(), 1);

    // The new version of "kv.full": its box ("speaker_components"[0]) changed.
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.full"));
    QJsonObject box = document.value(QStringLiteral("speaker_components")).toArray().at(0).toObject();
    // Makes sure that the first component is the box with one input. The three changes below are
    // worked out for that shape and would mean something else if the source were arranged
    // differently.
    QCOMPARE(box.value(QStringLiteral("component_id")).toString(), QStringLiteral("~.box"));
    QCOMPARE(box.value(QStringLiteral("inputs")).toArray().size(), 1);
    if (change == QLatin1String("no inputs")) {
        // From one input to none: the box then has the port "component.N" without a number for the
        // input.
        box.insert(QStringLiteral("inputs"), QJsonArray());
    } else if (change == QLatin1String("two inputs")) {
        // Two inputs need two elements to lead to. The first element is doubled, and the inputs
        // route to the elements 0 and 1.
        QJsonArray elements = box.value(QStringLiteral("elements")).toArray();
        elements.append(elements.at(0));
        box.insert(QStringLiteral("elements"), elements);
        box.insert(QStringLiteral("inputs"), QJsonArray{QJsonObject{{"route", QJsonArray{0}}},
                                                        QJsonObject{{"route", QJsonArray{1}}}});
    } else {
        box.insert(QStringLiteral("name"), QStringLiteral("Box II"));
    }
    // The QJsonObject taken out above is a copy, so the changed box has to be put back at its
    // place before the document is written.
    document = HalcyraTest::withValueAt(document, {"speaker_components", 0}, box).toObject();
    const QString next = m_folder->filePath(QStringLiteral("kv.full.next.hysd"));
    QVERIFY(HalcyraTest::writeHysd(next, QJsonDocument(document).toJson(QJsonDocument::Compact),
                                   HalcyraTest::definitionSourceFiles(QStringLiteral("kv.full"))));

    const QFuture<Pxl::ScenarioDbManager::DsdVerifyResult> verified = manager->verifySpeakerDefinition(next);
    // The verification runs in the background and reads a whole archive, so it gets a minute and
    // not the usual five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(verified.isFinished(), 60000);
    // A cancelled future counts as finished too but has no result to read, so this has to be
    // settled before result() is called.
    QVERIFY(!verified.isCanceled());
    QCOMPARE(verified.result().firstEntryId, QStringLiteral("kv.full"));
    QCOMPARE(verified.result().usedInScenario, refused);
}

#include "tst_scenariodevices.moc"
