// Adding and cloning devices through the devices model over a working
// scenario and the rigging test library (tests/support/riggingspeakerlibrary.h):
// the rows of every kind of new device, the routing of its inputs from the
// virtual matrix, the refusals with their messages, and additions that fail
// inside their transaction (a refusing trigger) storing nothing.

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/core/devicetypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/riggingspeakerlibrary.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

// Every table an addition writes, with its row count.
const QStringList kAddedTables{"device", "dsp", "device_loudspeaker_system", "line_array_component", "routing"};

// The second-generation amplifier hardware the tests add.
constexpr int kAmp2Type = 176;
// 0x0104 is 260, the decimal form in which the dsp row is compared in addAmplifier().
constexpr int kAmp1Type = 0x0104;

} // namespace

// Each test starts with open(), which builds a scenario file holding device 1 as the signal
// source, then adds or clones through devices(). Results are mostly read back with SQL rather than
// from the objects, so the tests check what was stored. init() and cleanup() run around each test
// and each data row, so no scenario carries over to the next.
class TestDevicesAdding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void addLineArray();
    void addCluster_data();
    void addCluster();
    void addSingleSpeaker();
    void addSystemWithItsOwnProcessor();
    void refusedSystems_data();
    void refusedSystems();
    void autoEqOfANewSystem();
    void addAmplifier2();
    void addAmplifier();
    void refusedInsertStoresNothing_data();
    void refusedInsertStoresNothing();
    void cloneLoudspeakerSystem();
    void cloneAmplifier2();
    void cloneSystemWithItsOwnProcessor();
    void cloneOfNothing();

private:
    // Must succeed before any other helper is used, since they all reach through m_manager. The
    // given statements run after the tables have been emptied.
    bool open(const QStringList &rows = {});
    QString scalarText(const QString &statement);
    QString rowCounts();
    // Lists the inputs of one device as "source:port>input:type", joined by spaces, or an empty
    // text when nothing feeds it.
    QString routingOf(int deviceId);
    Pxl::DevicesModel *devices() const { return m_manager->devicesModel(); }

    // Made once for the whole run, because the tests only read from it. The members below, apart
    // from m_before, are made anew for each test.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<HalcyraTest::RiggingSpeakerLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    Pxl::ScenarioModelRegistry::Makers m_before;
    // Declared last and so destroyed first, before the configuration it was opened with and the
    // folder holding its file.
    Pxl::ScenarioDbManager::Handle m_manager;
};

void TestDevicesAdding::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // The makers are held by a static registry, outside this object. setMakers() hands back the
    // previous set, which is kept so that cleanupTestCase() can put it back.
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestDevicesAdding::cleanupTestCase()
{
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

void TestDevicesAdding::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<HalcyraTest::RiggingSpeakerLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    // The configuration gets a plain pointer, so m_library has to outlive it.
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
}

void TestDevicesAdding::cleanup()
{
    // Torn down against the order of use: the manager closes its database first, then the
    // configuration goes, then the library it points to, and the folder with the file last.
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

bool TestDevicesAdding::open(const QStringList &rows)
{
    // The path is the same for each call within a test, so a test that opens twice must first
    // release m_manager.
    const QString path = m_folder->filePath(QStringLiteral("adding.db"));
    QString error;
    // Rows that refer to others are deleted before the rows they refer to, for instance systems
    // before auto_eq and devices before dsp. Only device 1 stays, the source of every
    // "1:vm.direct" route, so a new device's id is greater than 1. The caller's rows come last and
    // find the tables empty.
    const QStringList all = QStringList{QStringLiteral("DELETE FROM routing;"),
                                        QStringLiteral("DELETE FROM line_array_component;"),
                                        QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                                        QStringLiteral("DELETE FROM device_group_devices;"),
                                        QStringLiteral("DELETE FROM device WHERE id <> 1;"),
                                        QStringLiteral("DELETE FROM dsp;"), QStringLiteral("DELETE FROM auto_eq;")}
        + rows;
    // The reason is printed here because the caller's QVERIFY only sees false.
    if (!ScenarioFiles::makeScenarioFile(path, 17, all, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    // A manager can be returned without being ready, so both the handle and its load state are
    // checked.
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    return m_manager && m_manager->loadState() == Pxl::ScenarioDbManager::Ready;
}

QString TestDevicesAdding::scalarText(const QString &statement)
{
    QSqlQuery query(m_manager->database());
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString();
}

QString TestDevicesAdding::rowCounts()
{
    QStringList counts;
    for (const QString &table : kAddedTables)
        counts << table + QLatin1Char('=') + scalarText(QStringLiteral("SELECT count(*) FROM %1;").arg(table));
    // One comparable text for all tables, such as "device=2 dsp=0 ...", so a single comparison
    // before and after an operation shows a row left behind in any of them.
    return counts.join(QLatin1Char(' '));
}

QString TestDevicesAdding::routingOf(int deviceId)
{
    // The inner query sorts and the outer one joins, because group_concat takes rows in the order
    // they arrive. The order is that of the port id as text.
    return scalarText(QStringLiteral("SELECT ifnull(group_concat(r, ' '), '') FROM (SELECT out_device_id || ':' || "
                                     "out_port_id || '>' || in_port_id || ':' || connection_type AS r FROM routing "
                                     "WHERE in_device_id = %1 ORDER BY in_port_id);")
                          .arg(deviceId));
}

void TestDevicesAdding::addLineArray()
{
    QVERIFY(open());
    const int id = devices()->addLoudspeakerSystem(QStringLiteral("RG"), QStringLiteral("Main L"));
    // Device 1 already exists and a refusal returns -1, so only a new row can give an id above 1.
    QVERIFY(id > 1);
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices()->deviceObjectAt(devices()->rowOfId(id)));
    QVERIFY(system);
    // In SQL, joining text with NULL gives NULL for the whole, so each column that may be null is
    // wrapped in ifnull. A system without its own processor has no dsp row.
    QCOMPARE(scalarText(QStringLiteral("SELECT category || ' ' || name || ' ' || ifnull(dsp_id, 'NULL') FROM device "
                                       "WHERE id = %1;")
                            .arg(id)),
             QStringLiteral("1 Main L NULL"));
    // A line array has no cluster setup but stores 0 for is_manual_pinpoint, meaning the pin point
    // is chosen automatically. open() empties auto_eq, so the expected id is asked of the model
    // instead of being written as a number.
    QCOMPARE(scalarText(QStringLiteral("SELECT system_type || ' ' || pos_x || ' ' || pos_y || ' ' || pos_z || ' ' || "
                                       "dir_phi || ' ' || gain || ' ' || ifnull(cluster_setup, 'NULL') || ' ' || "
                                       "is_manual_pinpoint || ' ' || ifnull(auto_eq_id, 'NULL') FROM "
                                       "device_loudspeaker_system WHERE device_id = %1;")
                            .arg(id)),
             QStringLiteral("RG 0.0 0.0 4.0 0.0 0.0 NULL 0 %1").arg(m_manager->autoEqsModel()->idAt(0)));
    // The frame and three cabinets, each the first type the definition lets
    // hang below the one above ("RG.mid" sorts before "RG.top").
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type || ':' || mount_angle, ' ') FROM (SELECT * "
                                       "FROM line_array_component WHERE device_id = %1 ORDER BY id);")
                            .arg(id)),
             QStringLiteral("RG.frame:0.0 RG.mid:0.0 RG.mid:0.0 RG.mid:0.0"));
    // The frame is component 0 and takes no signal, so the cabinets' ports begin at component.1.
    // Each RG.mid has a single input, numbered 0.
    QCOMPARE(routingOf(id), QStringLiteral("1:vm.direct>component.1.0:hilevel 1:vm.direct>component.2.0:hilevel "
                                           "1:vm.direct>component.3.0:hilevel"));
    QCOMPARE(system->componentCount(), 4);
    // The routing model read the new rows; the pin point was chosen.
    QCOMPARE(m_manager->routingModel()->rowCount(), 3);
    // The system's pin point must be the nearest one it computes itself, before the stored value
    // is looked at.
    QCOMPARE(system->pinpoint(), system->nearestPinpoint().first);
    // The centre of gravity (0.079, by the weights 20 and 3 * 25) hangs
    // nearest below the middle pin.
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalarText(QStringLiteral("SELECT pinpoint FROM device_loudspeaker_system WHERE device_id = %1;").arg(id))
                 .toInt(),
             1);
}

void TestDevicesAdding::addCluster_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("components");
    QTest::addColumn<QString>("routing");
    // An empty setup name is replaced by the definition's first setup, and that name is stored,
    // not the empty one.
    QTest::newRow("no setup named: the first") << "" << "S1" << "CL.box CL.box"
                                               << "1:vm.direct>component.0.0:hilevel 1:vm.direct>component.1.0:hilevel";
    // The frame of the second setup is not routed and does not count.
    QTest::newRow("the second setup") << "S2" << "S2" << "CL.box RG.frame CL.box"
                                      << "1:vm.direct>component.0.0:hilevel 1:vm.direct>component.1.0:hilevel";
}

void TestDevicesAdding::addCluster()
{
    QFETCH(QString, setup);
    QFETCH(QString, stored);
    QFETCH(QString, components);
    QFETCH(QString, routing);
    QVERIFY(open());
    // This overload takes type, setup, name and unique id. With 0 the system is bound to no real
    // device.
    const int id = devices()->addLoudspeakerSystem(QStringLiteral("CL"), setup, QStringLiteral("Fill"), 0);
    QVERIFY(id > 1);
    // Unlike a line array, which stores 0, a cluster leaves the manual pin point flag NULL.
    QCOMPARE(scalarText(QStringLiteral("SELECT cluster_setup || ' ' || ifnull(is_manual_pinpoint, 'NULL') FROM "
                                       "device_loudspeaker_system WHERE device_id = %1;")
                            .arg(id)),
             stored + QStringLiteral(" NULL"));
    // The mount angle is left out of this text: it is NULL for a cluster, which would turn each
    // joined entry into NULL, and group_concat skips those.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type, ' ') FROM (SELECT * FROM "
                                       "line_array_component WHERE device_id = %1 ORDER BY id);")
                            .arg(id)),
             components);
    // Counts the components that do have a mount angle. None may.
    QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM line_array_component WHERE device_id = %1 AND "
                                       "mount_angle IS NOT NULL;")
                            .arg(id)),
             QStringLiteral("0"));
    // In S2 the second box is the third component row, yet its port is component.1. This differs
    // from a line array, where the frame takes number 0 and the first cabinet is component.1.
    QCOMPARE(routingOf(id), routing);
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices()->deviceObjectAt(devices()->rowOfId(id)));
    QVERIFY(system);
    QVERIFY(system->isConsistent());
}

void TestDevicesAdding::addSingleSpeaker()
{
    QVERIFY(open());
    const int id = devices()->addLoudspeakerSystem(QStringLiteral("SG"), QStringLiteral("Delay"));
    QVERIFY(id > 1);
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type || ':' || mount_angle, ' ') FROM "
                                       "line_array_component WHERE device_id = %1;")
                            .arg(id)),
             QStringLiteral("SG.box:0.0"));
    // A single speaker has neither a setup nor a pin point to choose, so both columns stay NULL.
    QCOMPARE(scalarText(QStringLiteral("SELECT ifnull(cluster_setup, 'NULL') || ' ' || ifnull(is_manual_pinpoint, "
                                       "'NULL') FROM device_loudspeaker_system WHERE device_id = %1;")
                            .arg(id)),
             QStringLiteral("NULL NULL"));
    // One component with two inputs gives two routes, component.0.0 and component.0.1. The first
    // number is the component, the second its input.
    QCOMPARE(routingOf(id), QStringLiteral("1:vm.direct>component.0.0:hilevel 1:vm.direct>component.0.1:hilevel"));
}

// A line array with a processor of its own: a dsp row of the definition's
// DSP type holding the type's default preset, not yet filtered, the line
// array's components, and one signal for all of them at "system".
void TestDevicesAdding::addSystemWithItsOwnProcessor()
{
    QVERIFY(open());
    const int id = devices()->addLoudspeakerSystem(QStringLiteral("BS"), QString(), QStringLiteral("Beam"), 4242);
    QVERIFY(id > 1);
    auto *system =
        qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices()->deviceObjectAt(devices()->rowOfId(id)));
    QVERIFY(system);
    QCOMPARE(scalarText(QStringLiteral("SELECT d.category || ' ' || d.name || ' ' || p.device_type_id || ' ' || "
                                       "p.active_preset_id || ' ' || p.unique_id || ' ' || p.model_id || ' ' || "
                                       "p.vendor_id FROM device d JOIN dsp p ON p.id = d.dsp_id WHERE d.id = %1;")
                            .arg(id)),
             QStringLiteral("1 Beam 257 0 4242 0 255"));
    // The id is optional on the object: a system bound to no device has none, rather than 0.
    QCOMPARE(system->uniqueId(), std::optional<quint32>(4242));
    // The stored preset is the DSP type's default one.
    QVERIFY(system->activePreset());
    QCOMPARE(system->activePreset()->presetTypeId(), Pxl::globalPresetTypeIdForDeviceType(257));
    // BS is built from RG parts, so it gets the same frame and three cabinets as the line array in
    // addLineArray().
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type, ' ') FROM (SELECT * FROM "
                                       "line_array_component WHERE device_id = %1 ORDER BY id);")
                            .arg(id)),
             QStringLiteral("RG.frame RG.mid RG.mid RG.mid"));
    // The components get no routes of their own. The one route to "system" is also of type
    // "unknown", where component inputs get "hilevel".
    QCOMPARE(routingOf(id), QStringLiteral("1:vm.direct>system:unknown"));
    QCOMPARE(m_manager->routingModel()->rowCount(), 1);
}

void TestDevicesAdding::refusedSystems_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    // Found for definitions that exist but cannot be built. A type that is not installed is
    // refused with a text of its own, without this prefix.
    const QString inconsistent = QStringLiteral("Add op failed: Found inconsistent project data: ");
    QTest::newRow("not installed") << "XX" << int(QtCriticalMsg) << "Failed to add Speaker System: XX is not defined";
    QTest::newRow("line array without frames")
        << "NF" << int(QtCriticalMsg) << inconsistent + QStringLiteral("LineArray NF has no frames defined");
    // DEAD does have a frame, so it gets past the check that stops NF and fails when a cabinet is
    // looked for below the frame.
    QTest::newRow("nothing may hang below the frame")
        << "DEAD" << int(QtCriticalMsg)
        << inconsistent + QStringLiteral("Geometry DEAD.frame has no allowed connection in DEAD");
    QTest::newRow("cluster without setups")
        << "NS" << int(QtCriticalMsg) << inconsistent + QStringLiteral("System NS has no setups defined");
    QTest::newRow("single speaker without components")
        << "EMPTY" << int(QtCriticalMsg) << inconsistent + QStringLiteral("SingleSpeaker EMPTY has no components defined");
}

void TestDevicesAdding::refusedSystems()
{
    QFETCH(QString, type);
    QFETCH(int, level);
    QFETCH(QString, message);
    QVERIFY(open());
    // Both the tables and the model are recorded, because a refusal must leave no row in the
    // database and no object in the model.
    const QString before = rowCounts();
    const int rows = devices()->rowCount();
    // The message has to be announced before the call that prints it. Given as plain text it must
    // match in full, so the exact wording is part of the test.
    QTest::ignoreMessage(QtMsgType(level), qPrintable(message));
    QCOMPARE(devices()->addLoudspeakerSystem(type, QStringLiteral("Broken")), -1);
    QCOMPARE(rowCounts(), before);
    QCOMPARE(devices()->rowCount(), rows);
}

void TestDevicesAdding::autoEqOfANewSystem()
{
    // The row is inserted into an emptied auto_eq table, so 7 is the only id and stands at row 0.
    // A new system refers to the auto-EQ at that row.
    QVERIFY(open({QStringLiteral("INSERT INTO auto_eq (id, name, listener_object_id, low_cut_off_filter_char, "
                                 "low_cut_off_freq, low_cut_off_order, high_cut_off_filter_char, high_cut_off_freq, "
                                 "high_cut_off_order, slope_db_octave, log_smooth_bw_oct_fraction, max_boost_db) "
                                 "VALUES (7, 'Main', NULL, 0, 40, 2, 0, 16000, 2, 0, 3, 6);")}));
    QCOMPARE(m_manager->autoEqsModel()->idAt(0), 7);
    int id = devices()->addLoudspeakerSystem(QStringLiteral("SG"), QStringLiteral("Delay"));
    QVERIFY(id > 1);
    QCOMPARE(scalarText(QStringLiteral("SELECT auto_eq_id FROM device_loudspeaker_system WHERE device_id = %1;")
                            .arg(id)),
             QStringLiteral("7"));

    // A scenario without auto-EQs refers to none (a reference to row -1
    // would break the foreign key and refuse the system).
    Pxl::ScenarioModelRegistry::Makers makers = Pxl::ScenarioModelRegistry::makers();
    // Without a maker the manager builds no auto-EQ model, which is checked below through the null
    // autoEqsModel().
    makers.autoEqs = nullptr;
    const Pxl::ScenarioModelRegistry::Makers full = Pxl::ScenarioModelRegistry::setMakers(makers);
    // The first manager must let go of the database before open() builds the file again at the
    // same path.
    m_manager.reset();
    // The result is kept and checked only after the makers are back. A QVERIFY here would return
    // from the test at once and leave the reduced set in place for the tests that follow.
    const bool opened = open();
    Pxl::ScenarioModelRegistry::setMakers(full);
    QVERIFY(opened);
    QVERIFY(!m_manager->autoEqsModel());
    id = devices()->addLoudspeakerSystem(QStringLiteral("SG"), QStringLiteral("Delay"));
    QVERIFY(id > 1);
    // The addition succeeds without an auto-EQ, and the column is a true NULL rather than some
    // placeholder id.
    QCOMPARE(scalarText(QStringLiteral("SELECT auto_eq_id FROM device_loudspeaker_system WHERE device_id = %1;")
                            .arg(id)),
             QStringLiteral("NULL"));
}

void TestDevicesAdding::addAmplifier2()
{
    QVERIFY(open());
    // The arguments are device type, unique id, model, vendor, name and the preset to activate.
    const int id = devices()->addAmplifier2(kAmp2Type, 0x123456, 0x0012, 0x21, QStringLiteral("Found amp"),
                                            Pxa::PresetInfoList::Index(3, true, 0));
    QVERIFY(id > 1);
    // The SQL text shows the hexadecimal arguments in decimal: model 0x0012 is 18, vendor 0x21 is
    // 33 and 0x123456 is 1193046. Preset 3 with the flag true is stored as plain 3. The filter
    // state is NULL, since the new preset has not been filtered yet.
    QCOMPARE(scalarText(QStringLiteral("SELECT d.category || ' ' || d.name || ' ' || p.device_type_id || ' ' || "
                                       "p.active_preset_id || ' ' || p.unique_id || ' ' || p.model_id || ' ' || "
                                       "p.vendor_id || ' ' || ifnull(p.filter_state, 'NULL') FROM device d JOIN dsp p "
                                       "ON p.id = d.dsp_id WHERE d.id = %1;")
                            .arg(id)),
             QStringLiteral("4 Found amp %1 3 %2 18 33 NULL").arg(kAmp2Type).arg(0x123456));
    auto *amplifier = qobject_cast<Pxl::Amplifier2Object *>(devices()->deviceObjectAt(devices()->rowOfId(id)));
    QVERIFY(amplifier);
    QVERIFY(amplifier->activePreset());
    QCOMPARE(amplifier->activePreset()->presetTypeId(), 4001);
    // Every routable hardware input is fed from the virtual matrix.
    const QList<int> inputs = Pxa::AmplifierCharacteristic(kAmp2Type, 0).restrictedInputSources();
    // With no inputs the comparison below would hold for an amplifier without any routing, so an
    // empty list has to fail here.
    QVERIFY(!inputs.isEmpty());
    QStringList expected;
    for (int type : inputs)
        expected << QStringLiteral("1:vm.direct>hwi.%1:unknown").arg(type);
    expected.sort();
    QCOMPARE(routingOf(id), expected.join(QLatin1Char(' ')));
    // The amplifier is the only routed device, so the model holds exactly one row for each input.
    QCOMPARE(m_manager->routingModel()->rowCount(), inputs.size());

    // No real device and a preset address of the lower half.
    const int second = devices()->addAmplifier2(kAmp2Type, 0, 0x0012, 0x21, QStringLiteral("Planned amp"),
                                                Pxa::PresetInfoList::Index(5, false, 0));
    QVERIFY(second > id);
    // A unique id of 0 is stored as NULL, not as 0. With the index flag false, 65536 is added to
    // the preset number, so 5 becomes 65541 and cannot be mixed up with preset 5 of the other
    // half.
    QCOMPARE(scalarText(QStringLiteral("SELECT ifnull(p.unique_id, 'NULL') || ' ' || p.active_preset_id FROM device d "
                                       "JOIN dsp p ON p.id = d.dsp_id WHERE d.id = %1;")
                            .arg(second)),
             QStringLiteral("NULL %1").arg(5 + 65536));
}

void TestDevicesAdding::addAmplifier()
{
    QVERIFY(open());
    // No DSP definitions are installed: the base preset is not found.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^setActiveBasePreset failed")));
    // The base preset failing is reported but does not refuse the amplifier: the call still
    // returns a valid id.
    const int id = devices()->addAmplifier(kAmp1Type, 0, 0x0001, 0x21, QStringLiteral("Old amp"),
                                           Pxa::PresetInfoList::Index(1, true, 0));
    QVERIFY(id > 1);
    // The category is 0 here, against 4 for an amplifier added with addAmplifier2(). Again the
    // unique id 0 becomes NULL.
    QCOMPARE(scalarText(QStringLiteral("SELECT d.category || ' ' || p.device_type_id || ' ' || ifnull(p.unique_id, "
                                       "'NULL') FROM device d JOIN dsp p ON p.id = d.dsp_id WHERE d.id = %1;")
                            .arg(id)),
             QStringLiteral("0 %1 NULL").arg(kAmp1Type));
    QVERIFY(qobject_cast<Pxl::AmplifierObject *>(devices()->deviceObjectAt(devices()->rowOfId(id))));
    // The stored preset is the registry's empty preset of type 6501,
    // enciphered.
    QSqlQuery query(m_manager->database());
    // open() emptied the dsp table, so the amplifier's row is the only one and needs no condition.
    QVERIFY(query.exec(QStringLiteral("SELECT user_preset FROM dsp;")) && query.next());
    const QByteArray stored = query.value(0).toByteArray();
    // Readable XML would begin with this declaration, so a preset stored without enciphering fails
    // here, before deciphering is tried.
    QVERIFY(!stored.startsWith("<?xml"));
    // The deciphered bytes must equal the registry's XML exactly, not merely describe the same
    // preset.
    QCOMPARE(Pxa::decryptCrcBlob(stored, Pxa::CryptoSettings::presetPassPhrase()), m_registry->emptyPresetXml(6501));
}

void TestDevicesAdding::refusedInsertStoresNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<QString>("kind");
    // The table receives the frame and three cabinets. Three rows pass, the frame and two
    // cabinets, and the last cabinet is refused.
    QTest::newRow("third cabinet of a line array") << "line_array_component" << 3 << "line array";
    // Two of the three cabinet routes pass, so the device, system and component rows are already
    // in when the failure comes.
    QTest::newRow("routing of a line array") << "routing" << 2 << "line array";
    // With 0 allowed the very first insert into the table is refused.
    QTest::newRow("the system row") << "device_loudspeaker_system" << 0 << "line array";
    QTest::newRow("routing of an amplifier") << "routing" << 2 << "amplifier";
    QTest::newRow("the amplifier's device row") << "device" << 0 << "amplifier";
    // The source has four components, so the copy fails halfway through them.
    QTest::newRow("the copy's components") << "line_array_component" << 2 << "clone";
    QTest::newRow("the copy's system row") << "device_loudspeaker_system" << 0 << "clone";
}

void TestDevicesAdding::refusedInsertStoresNothing()
{
    QFETCH(QString, table);
    QFETCH(int, allowed);
    QFETCH(QString, kind);
    QVERIFY(open());
    int source = -1;
    if (kind == QLatin1String("clone")) {
        // The source is added before the trigger exists, so its own rows go in unhindered.
        source = devices()->addLoudspeakerSystem(QStringLiteral("RG"), QStringLiteral("Main L"));
        QVERIFY(source > 1);
    }
    // The trigger lets the given number of new rows pass, then refuses.
    QSqlQuery query(m_manager->database());
    // An empty table has no maximum, and ifnull turns that into 0 so that every new row counts as
    // later.
    QVERIFY(query.exec(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1;").arg(table)) && query.next());
    const int last = query.value(0).toInt();
    // Before each insert the trigger counts the rows newer than the last one recorded. With 3
    // allowed it sees 0, 1 and 2 and lets them pass, then sees 3 and aborts. ABORT undoes only the
    // failing statement and leaves the transaction open, so the earlier rows disappear only if the
    // addition rolls back its transaction itself.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse_rows BEFORE INSERT ON %1 WHEN (SELECT count(*) FROM %1 "
                                      "WHERE rowid > %2) >= %3 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                           .arg(table)
                           .arg(last)
                           .arg(allowed)));
    // Taken after a clone's source has been added, so that the source belongs to the state that
    // must survive.
    const QString before = rowCounts();
    const int rows = devices()->rowCount();
    // Only the beginning is matched, because the rest of the message depends on which insert was
    // refused.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Add op failed:")));
    // Starts at 0, which is not the failure value, so the -1 checked below must come from the
    // call.
    int id = 0;
    if (kind == QLatin1String("line array"))
        id = devices()->addLoudspeakerSystem(QStringLiteral("RG"), QStringLiteral("Main R"));
    else if (kind == QLatin1String("amplifier"))
        id = devices()->addAmplifier2(kAmp2Type, 0, 0x0012, 0x21, QStringLiteral("Amp"),
                                      Pxa::PresetInfoList::Index(0, true, 0));
    else
        id = devices()->cloneDevice(devices()->deviceObjectAt(devices()->rowOfId(source)));
    QCOMPARE(id, -1);
    QCOMPARE(rowCounts(), before);
    QCOMPARE(devices()->rowCount(), rows);
}

void TestDevicesAdding::cloneLoudspeakerSystem()
{
    QVERIFY(open());
    const int source = devices()->addLoudspeakerSystem(QStringLiteral("RG"), QStringLiteral("Main L"));
    QVERIFY(source > 1);
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices()->deviceObjectAt(devices()->rowOfId(source)));
    QVERIFY(system);
    // A copy keeps height and direction but not its place on the plane: x 3 and y -2 come back as
    // 0, while z 7.5 and direction 30 are taken over.
    system->setValue(QStringLiteral("ls.pos_x"), 3.0);
    system->setValue(QStringLiteral("ls.pos_y"), -2.0);
    system->setValue(QStringLiteral("ls.pos_z"), 7.5);
    system->setValue(QStringLiteral("ls.dir_phi"), 30.0);
    // The first cabinet becomes an RG.top, which has two inputs where RG.mid has one. The routing
    // has to follow, giving component.1.1 beside component.1.0.
    system->componentAt(1)->setValue(QStringLiteral("component_type"), QStringLiteral("RG.top"));
    system->setComponentMountAngle(4.0, 1);
    system->componentAt(2)->setValue(QStringLiteral("gain"), -3.0);
    // The edits still wait for their write-back: the copy takes them.
    const int copy = devices()->cloneDevice(system);
    QVERIFY(copy > source);
    QCOMPARE(scalarText(QStringLiteral("SELECT name || ' ' || category || ' ' || ifnull(dsp_id, 'NULL') FROM device "
                                       "WHERE id = %1;")
                            .arg(copy)),
             QStringLiteral("Clone of \"Main L\" 1 NULL"));
    // The pin point is compared with the source's stored one instead of a number, since the edits
    // to the first cabinet may shift which pin is nearest.
    const QString ls = QStringLiteral("SELECT system_type || ' ' || pos_x || ' ' || pos_y || ' ' || pos_z || ' ' || "
                                      "dir_phi || ' ' || pinpoint FROM device_loudspeaker_system WHERE device_id = %1;");
    QCOMPARE(scalarText(ls.arg(copy)),
             QStringLiteral("RG 0.0 0.0 7.5 30.0 ") + scalarText(QStringLiteral("SELECT pinpoint FROM "
                                                                               "device_loudspeaker_system WHERE "
                                                                               "device_id = %1;")
                                                                    .arg(source)));
    const QString components = QStringLiteral("SELECT group_concat(component_type || ':' || mount_angle || ':' || gain, "
                                              "' ') FROM (SELECT * FROM line_array_component WHERE device_id = %1 "
                                              "ORDER BY id);");
    // Equality with the source shows that the source's pending edits had been written by the time
    // the copy was made. The literal text after it makes sure the two are not merely equal because
    // both lost the edits.
    QCOMPARE(scalarText(components.arg(copy)), scalarText(components.arg(source)));
    QCOMPARE(scalarText(components.arg(copy)),
             QStringLiteral("RG.frame:0.0:0.0 RG.top:4.0:0.0 RG.mid:0.0:-3.0 RG.mid:0.0:0.0"));
    QCOMPARE(routingOf(copy), routingOf(source));
    // Three cabinets give four routes, because the RG.top at component 1 is fed twice.
    QCOMPARE(routingOf(copy), QStringLiteral("1:vm.direct>component.1.0:hilevel 1:vm.direct>component.1.1:hilevel "
                                             "1:vm.direct>component.2.0:hilevel 1:vm.direct>component.3.0:hilevel"));
    auto *clone = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices()->deviceObjectAt(devices()->rowOfId(copy)));
    QVERIFY(clone);
    QCOMPARE(clone->componentCount(), 4);
    // The model counts the routes of both systems, four for the source and four for the copy.
    QCOMPARE(m_manager->routingModel()->rowCount(), 8);
}

void TestDevicesAdding::cloneAmplifier2()
{
    QVERIFY(open());
    const int source = devices()->addAmplifier2(kAmp2Type, 0x42, 0x0012, 0x21, QStringLiteral("Amp A"),
                                                Pxa::PresetInfoList::Index(3, true, 0));
    QVERIFY(source > 1);
    const int copy = devices()->cloneDevice(devices()->deviceObjectAt(devices()->rowOfId(source)));
    QVERIFY(copy > source);
    // The preset is stored as a binary value, so hex() makes it comparable as text along with the
    // other columns.
    const QString dsp = QStringLiteral("SELECT d.category || ' ' || p.device_type_id || ' ' || p.active_preset_id || "
                                       "' ' || p.model_id || ' ' || p.vendor_id || ' ' || hex(p.user_preset) FROM "
                                       "device d JOIN dsp p ON p.id = d.dsp_id WHERE d.id = %1;");
    QCOMPARE(scalarText(dsp.arg(copy)), scalarText(dsp.arg(source)));
    // Its own dsp row, bound to no device.
    QCOMPARE(scalarText(QStringLiteral("SELECT count(DISTINCT dsp_id) FROM device WHERE id IN (%1, %2);")
                            .arg(source)
                            .arg(copy)),
             QStringLiteral("2"));
    // The unique id 0x42 names one real amplifier and stays with the source, so the copy gets NULL
    // and never claims the same device.
    QCOMPARE(scalarText(QStringLiteral("SELECT ifnull(p.unique_id, 'NULL') || ' ' || d.name FROM device d JOIN dsp p "
                                       "ON p.id = d.dsp_id WHERE d.id = %1;")
                            .arg(copy)),
             QStringLiteral("NULL Clone of \"Amp A\""));
    QCOMPARE(routingOf(copy), routingOf(source));
    QVERIFY(devices()->isConsistent());
}

void TestDevicesAdding::cloneSystemWithItsOwnProcessor()
{
    // A line array with its own processor takes one signal for all its
    // components: its copy is fed at "system" only.
    // Its beam preset must read, or the scenario does not load.
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(251));
    // SQL takes a binary value as hexadecimal digits in X'...', so the encoded preset is turned
    // into hex text first.
    const QString presetHex = QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex());
    // The rows go in from the top down, so that each finds the row it refers to: the dsp before
    // the device, the device before its system, components and routing.
    QVERIFY(open({QStringLiteral("INSERT INTO dsp (id, device_type_id, unique_id, model_id, vendor_id, user_preset, "
                                 "filter_state) VALUES (9, 257, 77, 1, 33, X'%1', 1);")
                      .arg(presetHex),
                  QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);"),
                  QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                                 "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) VALUES (5, 'BS', 2, 3, "
                                 "6, 45, -2, 0, 1, NULL);"),
                  QStringLiteral("INSERT INTO line_array_component VALUES (50, 5, 'RG.frame', 0, 0, 0);"),
                  QStringLiteral("INSERT INTO line_array_component VALUES (51, 5, 'RG.top', 2, 1.5, 0);"),
                  QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                                 "connection_type) VALUES (1, 'vm.direct', 5, 'system', 'unknown');")}));
    const int copy = devices()->cloneDevice(devices()->deviceObjectAt(devices()->rowOfId(5)));
    QVERIFY(copy > 5);
    // Excluding dsp row 9 makes the query find nothing if the copy shared the source's processor.
    // The unique id 77 is dropped, while the filter state 1 travels with the preset it describes.
    // hex() writes capital letters and toHex() small ones, hence toUpper().
    QCOMPARE(scalarText(QStringLiteral("SELECT d.name || ' ' || p.device_type_id || ' ' || ifnull(p.unique_id, 'NULL') "
                                       "|| ' ' || p.filter_state || ' ' || hex(p.user_preset) FROM device d JOIN dsp p "
                                       "ON p.id = d.dsp_id WHERE d.id = %1 AND p.id <> 9;")
                            .arg(copy)),
             QStringLiteral("Clone of \"Beam\" 257 NULL 1 %1").arg(presetHex.toUpper()));
    // As with the plain line array, x 2 and y 3 return to 0. Height 6, direction 45, gain -2 and
    // pin point 1 are kept.
    QCOMPARE(scalarText(QStringLiteral("SELECT system_type || ' ' || pos_x || ' ' || pos_y || ' ' || pos_z || ' ' || "
                                       "dir_phi || ' ' || gain || ' ' || pinpoint FROM device_loudspeaker_system WHERE "
                                       "device_id = %1;")
                            .arg(copy)),
             QStringLiteral("BS 0.0 0.0 6.0 45.0 -2.0 1"));
    // The last two numbers of each entry are the mount angle and the gain: the RG.top keeps its 2
    // and 1.5.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type || ':' || mount_angle || ':' || gain, ' ') "
                                       "FROM (SELECT * FROM line_array_component WHERE device_id = %1 ORDER BY id);")
                            .arg(copy)),
             QStringLiteral("RG.frame:0.0:0.0 RG.top:2.0:1.5"));
    QCOMPARE(routingOf(copy), QStringLiteral("1:vm.direct>system:unknown"));
}

void TestDevicesAdding::cloneOfNothing()
{
    QVERIFY(open());
    const int source = devices()->addLoudspeakerSystem(QStringLiteral("SG"), QStringLiteral("Delay"));
    QVERIFY(source > 1);
    // A guarded pointer turns null if the object is destroyed by its removal, so cloneDevice() is
    // never handed a dangling address.
    QPointer<Pxl::DeviceObject> object = devices()->deviceObjectAt(devices()->rowOfId(source));
    object->removeFromDb();
    // Recorded after the removal, so it describes the state without the source that both refused
    // clones must leave alone.
    const QString before = rowCounts();
    QTest::ignoreMessage(QtWarningMsg, "Clone of a device that is gone refused");
    QCOMPARE(devices()->cloneDevice(object), -1);
    // Each announcement covers a single message, so the second call needs its own.
    QTest::ignoreMessage(QtWarningMsg, "Clone of a device that is gone refused");
    // A null object is refused with the same message and result as a removed one.
    QCOMPARE(devices()->cloneDevice(nullptr), -1);
    QCOMPARE(rowCounts(), before);
}

HALCYRA_GUI_TEST_MAIN(TestDevicesAdding)

#include "tst_devicesadding.moc"
