// Speaker groups over a working scenario: the members' common values and
// their writes, the stereo pair's midpoint, distance, orientation and splay
// against hand-worked values, the input gain and beam filters written to
// members with a working preset, the sync states and the member rows saved.

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/speakergroupobject.h"
#include "pxl/scenario/synctexts.h"
#include "support/beamfakelibrary.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

// One loudspeaker system row: a beam system (with dsp row id + 10) or a
// plain one, with its frame and n modules.
QStringList groupSystemRows(int id, bool beam, double x, double y, double z, double phi, int modules,
                            const QByteArray &presetXml)
{
    // Rows come out in the order they refer to each other: the processor first, then the device
    // naming it, then its placement and its components. A plain system gets no dsp row and NULL as
    // its processor.
    QStringList rows;
    if (beam)
        rows << QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                               "VALUES (%1, 273, 1, 66, X'%2', 1);")
                    .arg(id + 10)
                    .arg(QString::fromLatin1(presetXml.toHex()));
    // Both uses of %1 take the id, so member 5 as a beam system becomes device 5 named S5 with
    // processor 15. The logged messages checked further down name members by this S5 and S6.
    rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'S%1', %2);").arg(id).arg(beam ? QString::number(id + 10)
                                                                                             : QStringLiteral("NULL"))
         << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (%1, 'BS', %2, %3, %4, %5, 0, 0, 0, NULL);")
                .arg(id)
                .arg(x)
                .arg(y)
                .arg(z)
                .arg(phi)
         << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                           "filter_setting) VALUES (%1, 'BS.top', 0, 0, 0);")
                .arg(id);
    // The top component is already in the list, so a system has modules + 1 components: 2 modules
    // give a component count of 3, with BS.top at index 0 and the first BS.mod at index 1.
    for (int i = 0; i < modules; ++i)
        rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                               "filter_setting) VALUES (%1, 'BS.mod', 0, 0, 0);")
                    .arg(id);
    return rows;
}

// One member as the tests spell it in braces, so the field order matters: {5, true, 0, 0, 4, 90,
// 2} is beam system 5 at (0, 0, 4), turned to 90, with two modules. Ids 1 and 7 are taken by the
// fixture device that open() keeps and by the group itself, and a beam member also uses id + 10 in
// the dsp table.
struct GroupMember
{
    int id;
    bool beam;
    double x, y, z, phi;
    int modules;
};

} // namespace

// Each test function, and each data row of one, builds its own scenario: init() makes the folder,
// library and configuration, open() writes a file with the wanted members and loads it, and the
// test then works on the returned group and on system(id). cleanup() takes it all down again, so
// no state passes from one row to the next except the registry and the makers.
class TestSpeakerGroups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stereoPair_data();
    void stereoPair();
    void stereoWritesOfNoPairChangeNothing_data();
    void stereoWritesOfNoPairChangeNothing();
    void groupWritesKeepMembersWithinLimits_data();
    void groupWritesKeepMembersWithinLimits();
    void commonValues();
    void inputGainSkipsMembersWithoutPreset();
    void beamFiltersCopiedToTheOtherMembers();
    void membershipIsSaved();
    void selectionGroupIsMadeOnDemand();
    void texts();

private:
    // Must come before system() and scalar(), which both go through m_manager unchecked. Gives
    // null when the file can't be made or loaded, so each caller verifies the result first. With
    // grouped false the systems exist but the group starts empty.
    Pxl::SpeakerGroupObject *open(const QVector<GroupMember> &members, bool grouped = true);
    Pxl::LoudspeakerSystemObject *system(int id);
    QString scalar(const QString &statement);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<HalcyraTest::BeamFakeLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The makers that were set before this test, kept so that cleanupTestCase() can put them back.
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

void TestSpeakerGroups::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // setMakers() hands back the makers it replaces. The makers have to be in place before the
    // first open(), because the scenario's models are built while it loads.
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestSpeakerGroups::cleanupTestCase()
{
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

void TestSpeakerGroups::init()
{
    // QtTest calls init() before each data row too, so every row gets an empty folder and a fresh
    // library.
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<HalcyraTest::BeamFakeLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    // The configuration is given a plain pointer while m_library keeps the ownership, so the
    // library has to outlive the configuration; cleanup() keeps to that order.
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
}

void TestSpeakerGroups::cleanup()
{
    // The reverse of the order of use: the scenario was opened with the configuration, the
    // configuration points to the library, and the scenario's file lies in the folder. Resetting
    // the folder or the library first would pull them away from objects still using them.
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

// The group "Selection" (device 7) over the members, in their order.
Pxl::SpeakerGroupObject *TestSpeakerGroups::open(const QVector<GroupMember> &members, bool grouped)
{
    // All beam members store this one preset, so their EQ bands and filters agree until a test
    // changes one of them. Two outputs are set because the beam filter test writes to output index
    // 1.
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 2);
    const QByteArray xml = Pxl::encodeStoredPresetXml(*preset);
    // The fixture's own systems, groups and processors go, so that only the members under test are
    // left beside device 1. Device 7 is of category 3, a group, and being the only one it is what
    // selectionGroup() finds without adding a row.
    QStringList rows{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                     QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                     QStringLiteral("DELETE FROM device_group_devices;"),
                     QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                     QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
    for (const GroupMember &m : members) {
        rows << groupSystemRows(m.id, m.beam, m.x, m.y, m.z, m.phi, m.modules, xml);
        if (grouped)
            rows << QStringLiteral("INSERT INTO device_group_devices VALUES (7, %1);").arg(m.id);
    }
    // The same file name serves each call, so a test that opens a second scenario in the same
    // folder starts from a newly made file and not from the rows of the first.
    const QString path = m_folder->filePath(QStringLiteral("group.db"));
    QFile::remove(path);
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
        qWarning().noquote() << error;
        return nullptr;
    }
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // A handle alone isn't enough: a scenario may open and still not reach Ready, and its models
    // would then not hold the rows written above.
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return nullptr;
    return m_manager->devicesModel()->selectionGroup();
}

Pxl::LoudspeakerSystemObject *TestSpeakerGroups::system(int id)
{
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    // The cast gives null for an object that is no loudspeaker system, such as the group, and the
    // tests use the result unchecked. Pass only ids of members given to open().
    return qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
}

QString TestSpeakerGroups::scalar(const QString &statement)
{
    QSqlQuery query(m_manager->database());
    // The marker tells a failed statement or an empty result from a row whose value is NULL, which
    // reads as an empty string. The query sees the database and not the objects, so tests that
    // changed objects call writePendingValues() first.
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

void TestSpeakerGroups::stereoPair_data()
{
    QTest::addColumn<double>("phiA");
    QTest::addColumn<double>("phiB");
    QTest::addColumn<QString>("write");
    QTest::addColumn<double>("value");
    // Read before the write: x, y, d, phi, alpha (NaN: invalid).
    QTest::addColumn<QVector<double>>("read");
    // After the write: A's x, y, phi and B's x, y, phi.
    QTest::addColumn<QVector<double>>("after");
    // NaN stands in the read column for a value the group must report as invalid; stereoPair()
    // tests for it with isnan, since NaN compares unequal to every number.
    const double none = std::nan("");
    // Members A and B stand at (0, 0) and (4, 0), hence midpoint 2 and distance 4. Writing
    // distance 6 keeps the midpoint and puts each member 3 from it, at -1 and 5.
    QTest::newRow("parallel, distance 6") << 90.0 << 90.0 << "d" << 6.0 << QVector<double>{2, 0, 4, 90, 0}
                                          << QVector<double>{-1, 0, 90, 5, 0, 90};
    // The midpoint moves from 2 to 5, so both members shift by 3, from 0 and 4 to 3 and 7. Their
    // directions stay as they are.
    QTest::newRow("splayed, midpoint x 5") << 80.0 << 100.0 << "x" << 5.0 << QVector<double>{2, 0, 4, 90, 10}
                                           << QVector<double>{3, 0, 80, 7, 0, 100};
    // The splay is half the difference of the directions, (100 - 80) / 2 = 10, with A below the
    // pair's orientation and B above it. A splay of 20 around 90 therefore gives 70 and 110, and
    // the positions don't change.
    QTest::newRow("splayed, splay 20") << 80.0 << 100.0 << "alpha" << 20.0 << QVector<double>{2, 0, 4, 90, 10}
                                       << QVector<double>{0, 0, 70, 4, 0, 110};
    // Turning the pair from 90 to 0 swings the members around the midpoint (2, 0) at the same half
    // distance of 2, which leaves A at (2, -2) and B at (2, 2). The splay of 10 is kept, so the
    // directions become 0 - 10 and 0 + 10; the negative one is not wrapped to 350.
    QTest::newRow("splayed, turned to 0") << 80.0 << 100.0 << "phi" << 0.0 << QVector<double>{2, 0, 4, 90, 10}
                                          << QVector<double>{2, -2, -10, 2, 2, 10};
    // With the directions swapped the splay is (80 - 100) / 2 = -10: its sign tells the two cases
    // apart. Only y moves, from 0 to 3.
    QTest::newRow("splayed inwards, midpoint y 3")
        << 100.0 << 80.0 << "y" << 3.0 << QVector<double>{2, 0, 4, 90, -10} << QVector<double>{0, 3, 100, 4, 3, 80};
    // Directions 80 and 90 don't mirror each other around 90, so there is no splay to report. The
    // orientation still reads 90 and not the mean of 85, which shows that it follows from where
    // the members stand. Writing the midpoint it already has must leave both directions alone.
    QTest::newRow("asymmetric, no splay") << 80.0 << 90.0 << "x" << 2.0 << QVector<double>{2, 0, 4, 90, none}
                                          << QVector<double>{0, 0, 80, 4, 0, 90};
}

void TestSpeakerGroups::stereoPair()
{
    QFETCH(double, phiA);
    QFETCH(double, phiB);
    QFETCH(QString, write);
    QFETCH(double, value);
    QFETCH(QVector<double>, read);
    QFETCH(QVector<double>, after);
    Pxl::SpeakerGroupObject *group = open({{5, false, 0, 0, 4, phiA, 1}, {6, false, 4, 0, 4, phiB, 1}});
    QVERIFY(group);
    // The order has to match the numbers in the read column, which are looked up by the same
    // index.
    const QStringList names{"x", "y", "d", "phi", "alpha"};
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = group->value(QStringLiteral("calc.stereo.") + names[i]);
        if (std::isnan(read[i]))
            QVERIFY2(!v.isValid(), qPrintable(names[i]));
        else
            QVERIFY2(std::abs(v.toDouble() - read[i]) < 1e-4, qPrintable(names[i] + ": " + v.toString()));
    }
    // A single value is written, but all six numbers of the members are compared afterwards, so a
    // write that also disturbs a position or direction it should leave alone is caught.
    group->setValue(QStringLiteral("calc.stereo.") + write, value);
    const QVector<double> got{system(5)->value("ls.pos_x").toDouble(), system(5)->value("ls.pos_y").toDouble(),
                              system(5)->value("ls.dir_phi").toDouble(), system(6)->value("ls.pos_x").toDouble(),
                              system(6)->value("ls.pos_y").toDouble(), system(6)->value("ls.dir_phi").toDouble()};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(std::abs(got[i] - after[i]) < 1e-4, qPrintable(QStringLiteral("%1: %2").arg(i).arg(got[i])));
}

void TestSpeakerGroups::stereoWritesOfNoPairChangeNothing_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("message");
    // Three members stand at x = 0, 1 and 2. The stereo values are defined for exactly two
    // members, so the write is refused with a message and not applied to some of them.
    QTest::newRow("three members")
        << 3 << "x" << "Stereo value x of Selection not written: the group is no pair";
    QTest::newRow("no members") << 0 << "d" << "Stereo value d of Selection not written: the group is no pair";
    // Two members at the same point do form a pair, but no line runs between them, so there is no
    // direction in which a new distance could move them apart.
    QTest::newRow("one point") << 2 << "d"
                               << "Stereo distance of Selection not written: both members stand at one point";
}

void TestSpeakerGroups::stereoWritesOfNoPairChangeNothing()
{
    QFETCH(int, members);
    QFETCH(QString, write);
    QFETCH(QString, message);
    QVector<GroupMember> list;
    // Ids start at 8, just above the group's own id 7. Two members both get x = 1, which makes the
    // one-point case; other counts are spread one metre apart.
    for (int i = 0; i < members; ++i)
        list.append({8 + i, false, members == 2 ? 1.0 : double(i), 0, 4, 90, 1});
    Pxl::SpeakerGroupObject *group = open(list);
    QVERIFY(group);
    // The midpoint must be invalid for zero or three members. The check lets the two members at
    // one point through, as those are refused for their distance and not for their count.
    QVERIFY(!group->value(QStringLiteral("calc.stereo.x")).isValid() || members == 2);
    // Announced before the write, because QtTest matches messages as they arrive. It also fails
    // the test if the message never comes, so this line checks the refusal itself.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    // None of the members stands at 7, so a write that slipped through would show in the positions
    // compared below.
    group->setValue(QStringLiteral("calc.stereo.") + write, 7.0);
    for (int i = 0; i < members; ++i)
        QCOMPARE(system(8 + i)->value("ls.pos_x").toDouble(), members == 2 ? 1.0 : double(i));
}

void TestSpeakerGroups::groupWritesKeepMembersWithinLimits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    // After the write: S5's x, z, phi and S6's x, z, phi.
    QTest::addColumn<QVector<double>>("after");
    // The expected warnings, in member order. They also tell the test which outcome to expect: one
    // line per member when a number is held at the limit, a single line when the group refuses the
    // value as a whole.
    QTest::addColumn<QStringList>("logged");
    // 1e308 is finite, so it isn't refused: each member cuts it to 100000 by itself, which is why
    // both S5 and S6 log a line.
    QTest::newRow("height 1e308 of every member")
        << "calc.mbrs.ls.pos_z" << 1e308 << QVector<double>{0, 1e5, 90, 4, 1e5, 90}
        << QStringList{"ls.pos_z 1e+308 of S5 lies beyond 100000 m; 100000 is used",
                       "ls.pos_z 1e+308 of S6 lies beyond 100000 m; 100000 is used"};
    // Infinity is stopped before it reaches the members: one message names the group and its key,
    // and both directions stay at 90.
    QTest::newRow("infinite direction of every member")
        << "calc.mbrs.ls.dir_phi" << qInf() << QVector<double>{0, 4, 90, 4, 4, 90}
        << QStringList{"The value of \"calc.mbrs.ls.dir_phi\" of \"Selection\" was refused: inf is not a number"};
    // The pair's midpoint stays at x = 2; each member goes half of 1e308
    // from it, which the limit holds at 100 km.
    QTest::newRow("stereo distance 1e308")
        << "calc.stereo.d" << 1e308 << QVector<double>{-1e5, 4, 90, 1e5, 4, 90}
        << QStringList{"ls.pos_x -5e+307 of S5 lies beyond 100000 m; -100000 is used",
                       "ls.pos_x 5e+307 of S6 lies beyond 100000 m; 100000 is used"};
    QTest::newRow("stereo midpoint not a number")
        << "calc.stereo.x" << std::nan("") << QVector<double>{0, 4, 90, 4, 4, 90}
        << QStringList{"The value of \"calc.stereo.x\" of \"Selection\" was refused: nan is not a number"};
}

// What a group's editor writes to its members meets the members' limits: a
// number beyond them is kept at the limit (logged, and the member marked),
// one that is not finite is refused.
void TestSpeakerGroups::groupWritesKeepMembersWithinLimits()
{
    QFETCH(QString, key);
    QFETCH(double, value);
    QFETCH(QVector<double>, after);
    QFETCH(QStringList, logged);
    Pxl::SpeakerGroupObject *group = open({{5, false, 0, 0, 4, 90, 1}, {6, false, 4, 0, 4, 90, 1}});
    QVERIFY(group);
    for (const QString &line : qAsConst(logged))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    group->setValue(key, value);
    const QVector<double> got{system(5)->value("ls.pos_x").toDouble(), system(5)->value("ls.pos_z").toDouble(),
                              system(5)->value("ls.dir_phi").toDouble(), system(6)->value("ls.pos_x").toDouble(),
                              system(6)->value("ls.pos_z").toDouble(), system(6)->value("ls.dir_phi").toDouble()};
    // Compared exactly, without the tolerance of the stereo test: a value held at the limit must
    // be the limit itself, and an untouched one must not have moved at all.
    QCOMPARE(got, after);
    // A refusal logs a text beginning with "The value", a value cut to the limit one beginning
    // with the member's key. Only the second kind marks the members, each with the same text that
    // was logged for it; logged.at(1) is read in that case alone, as a refusal has no second line.
    const bool kept = !logged.first().startsWith(QLatin1String("The value"));
    QCOMPARE(system(5)->placementRepairs(), kept ? QStringList{logged.at(0)} : QStringList());
    QCOMPARE(system(6)->placementRepairs(), kept ? QStringList{logged.at(1)} : QStringList());
}

void TestSpeakerGroups::commonValues()
{
    Pxl::SpeakerGroupObject *group = open({{5, true, 0, 0, 4.0, 90, 2}, {6, true, 4, 0, 4.0, 90, 2}});
    QVERIFY(group);
    QCOMPARE(group->memberCount(), 2);
    QCOMPARE(group->value(QStringLiteral("calc.mbrs.ls.pos_z")).toDouble(), 4.0);
    // One top and two modules in both members. The count is common only because the members'
    // counts agree; inputGainSkipsMembersWithoutPreset() shows -1 for members that differ.
    QCOMPARE(group->componentCount(), 3);
    QCOMPARE(group->speakerSystemType(), QStringLiteral("BS"));
    QCOMPARE(group->componentProxy(1)->componentType(), QStringLiteral("BS.mod"));
    // A write reaches every member and is announced once.
    QSignalSpy changes(group, &Pxl::AbstractPersistentObject::somethingChanged);
    group->setValue(QStringLiteral("calc.mbrs.ls.pos_z"), 4.5);
    QCOMPARE(system(5)->value("ls.pos_z").toDouble(), 4.5);
    QCOMPARE(system(6)->value("ls.pos_z").toDouble(), 4.5);
    // A write may announce other keys as well, so only signals carrying this key are counted. Two
    // members changed, yet the group must speak once, not once per member.
    int announced = 0;
    for (const QList<QVariant> &signal : changes)
        announced += signal.first().toString() == QLatin1String("calc.mbrs.ls.pos_z") ? 1 : 0;
    QCOMPARE(announced, 1);
    // Members that differ have no common value.
    system(6)->setValue(QStringLiteral("ls.pos_z"), 4.0);
    // S5 is still at 4.5 and S6 is back at 4.0. An invalid value is the group's way to say
    // "different"; a mean or the first member's value would look like a real common height.
    QVERIFY(!group->value(QStringLiteral("calc.mbrs.ls.pos_z")).isValid());
    QVERIFY(!group->isRiggingAvailable());
    // Component values of one index.
    group->setValue(QStringLiteral("calc.cmpts.1.gain"), -2.0);
    QCOMPARE(group->value(QStringLiteral("calc.cmpts.1.gain")).toDouble(), -2.0);
    // Both members' presets hold eight input EQ bands that agree.
    QCOMPARE(group->commonEqBandCount(), 8);
    QVERIFY(group->value(QStringLiteral("calc.eq_sync_state")).toBool());
    // An edit of the group's own EQ reaches every member.
    const Pxa::TIAddr frequency{"device", "input", 0, "eq", 0, "frequency"};
    // The group has a preset of its own that stands for the members' common EQ. Edits made there
    // are passed on at once, so the members can be read straight after the write.
    QVERIFY(group->groupPreset());
    group->groupPreset()->setValue(frequency, 1000.0);
    QCOMPARE(system(5)->activePreset()->value(frequency).toDouble(), 1000.0);
    QCOMPARE(system(6)->activePreset()->value(frequency).toDouble(), 1000.0);
    // One member's EQ given to the group goes to the other member.
    const Pxa::TIAddr gain{"device", "input", 0, "eq", 1, "gain"};
    // Changing band 1 of S5 alone makes the EQs differ, so the group's common EQ turns invalid
    // before it is given a source.
    system(5)->activePreset()->setValue(gain, -4.0);
    QVERIFY(!group->value(QStringLiteral("calc.in.eq")).isValid());
    // The source preset travels as a QObject pointer inside the variant, hence the cast: without
    // it the variant would hold another type. S6 and the group's own preset both take over the -4
    // dB.
    group->setValue(QStringLiteral("calc.in.eq"), QVariant::fromValue(static_cast<QObject *>(system(5)->activePreset())));
    QCOMPARE(system(6)->activePreset()->value(gain).toDouble(), -4.0);
    QCOMPARE(group->groupPreset()->value(gain).toDouble(), -4.0);
    // The values are in place right after the write, but the sync state may need the event loop to
    // catch up, so it is polled.
    QTRY_VERIFY(group->value(QStringLiteral("calc.eq_sync_state")).toBool());
}

void TestSpeakerGroups::inputGainSkipsMembersWithoutPreset()
{
    Pxl::SpeakerGroupObject *group = open({{5, true, 0, 0, 4, 90, 2}, {6, false, 4, 0, 4, 90, 2}});
    QVERIFY(group);
    // The passive member reads no gain, so there is no common one.
    QVERIFY(!group->value(QStringLiteral("calc.in.gain")).isValid());
    // S6 has no processor and so no input EQ, which leaves no bands common to all members.
    QCOMPARE(group->commonEqBandCount(), 0);
    QVERIFY(group->value(QStringLiteral("calc.beam_sync_state")).toBool());
    // The write goes to the members that have a working preset and passes over the others without
    // failing, so S5 must hold -6 although no common gain could be read.
    group->setValue(QStringLiteral("calc.in.gain"), -6.0);
    Pxa::DPreset *preset = system(5)->activePreset();
    QCOMPARE(preset->value(Pxa::inputAddress(0).child(QStringLiteral("gain"))).toDouble(), -6.0);
    QVERIFY(!group->allMembersHaveFir());
    // Different component counts: no component is common.
    QCOMPARE(group->componentCount(), 3);
    // A second scenario replaces the first, so the group is taken anew and the preset read above
    // must not be used any more. S5 now has 1 + 2 = 3 components and S6 has 1 + 1 = 2, and a count
    // that isn't shared reads -1.
    group = open({{5, true, 0, 0, 4, 90, 2}, {6, false, 4, 0, 4, 90, 1}});
    QVERIFY(group);
    QCOMPARE(group->componentCount(), -1);
}

void TestSpeakerGroups::beamFiltersCopiedToTheOtherMembers()
{
    Pxl::SpeakerGroupObject *group = open({{5, true, 0, 0, 4, 90, 2}, {6, true, 4, 0, 4, 90, 2}});
    QVERIFY(group);
    auto *a = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(system(5));
    auto *b = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(system(6));
    // Both members get a filter set before the source is edited, so that what is found in S6 later
    // comes from the copy.
    a->reselectFilterset(true);
    b->reselectFilterset(true);
    Pxa::DPreset *source = a->activePreset();
    source->setValue(Pxa::TIAddr{"device", "algorithm-id"}, 2);
    source->setValue(Pxa::TIAddr{"device", "output", 1, "fir"}, QVariant::fromValue(QVector<float>{0.5f, 0.25f}));
    group->setValue(QStringLiteral("calc.beam"), QVariant::fromValue(static_cast<QObject *>(source)));
    Pxa::DPreset *target = b->activePreset();
    QCOMPARE(target->value(Pxa::TIAddr{"device", "output", 1, "fir"}).value<QVector<float>>(),
             (QVector<float>{0.5f, 0.25f}));
    // The algorithm id is not copied as it stands: the source has 2, and the target is given 4
    // with version 0.
    QCOMPARE(target->value(Pxa::TIAddr{"device", "algorithm-id"}).toInt(), 4);
    QCOMPARE(target->value(Pxa::TIAddr{"device", "algorithm-version"}).toInt(), 0);
    // State 3 is the one texts() expects to read "Beam filters active, not based on scenario": S6
    // now runs filters taken from another system.
    QCOMPARE(b->storedFilterState(), 3);
    // The copy is announced through the members' preset write-back.
    QTRY_VERIFY(group->value(QStringLiteral("calc.beam_sync_state")).toBool());
    // Beam steering off at the source switches it off at the members.
    source->setValue(Pxa::TIAddr{"device", "algorithm-id"}, 3);
    group->setValue(QStringLiteral("calc.beam"), QVariant::fromValue(static_cast<QObject *>(source)));
    // An id of 3 at the source is passed on unchanged, unlike the 2 above, and the stored state
    // falls from 3 to 0, which reads "Beam filters off".
    QCOMPARE(target->value(Pxa::TIAddr{"device", "algorithm-id"}).toInt(), 3);
    QCOMPARE(b->storedFilterState(), 0);
    // The neutral FIR on every member's input.
    group->resetMemberFirs();
    QCOMPARE(target->value(Pxa::inputAddress(0).child(QStringLiteral("fir"))).value<QVector<float>>().size(),
             Pxl::neutralFirTapCount);
}

void TestSpeakerGroups::membershipIsSaved()
{
    Pxl::SpeakerGroupObject *group = open({{5, false, 0, 0, 4, 90, 1}, {6, false, 4, 0, 4, 90, 1}}, false);
    QVERIFY(group);
    // open() was told not to write member rows, so every membership below comes from the calls
    // under test.
    QVERIFY(group->isEmpty());
    QSignalSpy plot(group, &Pxl::SpeakerGroupObject::mayBeDisplayedInPlotChanged);
    QVERIFY(group->addMember(system(6)));
    QVERIFY(!group->addMember(system(6)));
    QVERIFY(group->toggleMember(system(5)));
    // Three calls were made but only two changed the group: adding S6 a second time is refused and
    // must not emit the signal.
    QCOMPARE(plot.count(), 2);
    // The object keeps its members in the order they were added, 6 before 5. The saved rows are
    // sorted in the query below, so the check there doesn't depend on the order of writing.
    QCOMPARE(group->members(), (QVector<Pxl::LoudspeakerSystemObject *>{system(6), system(5)}));
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(member_id) FROM (SELECT member_id FROM device_group_devices "
                                   "WHERE group_id=7 ORDER BY member_id);")),
             QStringLiteral("5,6"));
    // A member's changes reach the group under the group's keys.
    QSignalSpy changes(group, &Pxl::AbstractPersistentObject::somethingChanged);
    system(5)->setValue(QStringLiteral("ls.pos_z"), 5.0);
    QVERIFY(changes.contains(QVariantList{QStringLiteral("calc.mbrs.ls.pos_z")}));
    // toggleMember() answers whether the system is a member afterwards: true when it added S5
    // above, false now that it has taken it out. removeMember() instead answers whether there was
    // anything to remove.
    QVERIFY(!group->toggleMember(system(5)));
    QVERIFY(group->removeMember(system(6)));
    QVERIFY(!group->removeMember(system(6)));
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM device_group_devices;")), QStringLiteral("0"));
    // The spy already holds this key from the write to 5.0. Without clearing it, the check that a
    // former member no longer reaches the group would fail.
    changes.clear();
    system(5)->setValue(QStringLiteral("ls.pos_z"), 6.0);
    QVERIFY(!changes.contains(QVariantList{QStringLiteral("calc.mbrs.ls.pos_z")}));
}

// The selection group is the first group; after it is dropped, the next ask
// adds a new one named "Selection".
void TestSpeakerGroups::selectionGroupIsMadeOnDemand()
{
    Pxl::SpeakerGroupObject *group = open({{5, false, 0, 0, 4, 90, 1}}, false);
    QVERIFY(group);
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    // open() has asked for the selection group once already. The row count shows that asking again
    // finds the existing group and adds no second one.
    const int rows = devices->rowCount();
    QCOMPARE(devices->selectionGroup(), group);
    QCOMPARE(devices->rowCount(), rows);

    devices->dropSelection();
    QVERIFY(m_manager->writePendingValues());
    // The dropped group leaves the model through the event loop, hence the polling. From here on
    // the old group pointer must not be used.
    QTRY_VERIFY(devices->speakerGroups().isEmpty());
    Pxl::SpeakerGroupObject *made = devices->selectionGroup();
    QVERIFY(made);
    QCOMPARE(devices->selectionGroup(), made);
    // Read without writePendingValues(), so selectionGroup() has to insert the row by itself. A
    // second group would appear after a comma. The ifnull is needed because joining text with NULL
    // gives NULL in SQL, which group_concat skips.
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(category || ' ' || name || ' ' || ifnull(dsp_id, 'NULL')) "
                                   "FROM device WHERE category = 3;")),
             QStringLiteral("3 Selection NULL"));
    QVERIFY(made->addMember(system(5)));
}

void TestSpeakerGroups::texts()
{
    Pxl::SpeakerGroupObject *group = open({{5, true, 0, 0, 4, 90, 1}, {6, false, 4, 0, 4.25, 90, 1}});
    QVERIFY(group);
    // Numbers are padded on the left so that the members' texts line up: "4.25" takes six places,
    // and the gain "0.0" below takes five.
    QCOMPARE(group->memberAspectText(system(6), QStringLiteral("mbrs.ls.pos_z")), QStringLiteral("  4.25 m"));
    QCOMPARE(group->memberAspectText(system(6), QStringLiteral("in.gain")), QStringLiteral("-"));
    QCOMPARE(group->memberAspectText(system(6), QStringLiteral("in.eq")), QStringLiteral("-"));
    QCOMPARE(group->memberAspectText(system(5), QStringLiteral("in.gain")), QStringLiteral("  0.0 dB"));
    // Eight EQ bands, one per line, are joined by seven line breaks.
    QCOMPARE(group->memberAspectText(system(5), QStringLiteral("in.eq")).count(QLatin1Char('\n')), 7);
    // Band index 1 is the second line of the text, which is why the check below splits it and
    // takes value(1). The band is switched off to show that it is still listed, marked "(off)".
    Pxa::TreeItem *band = system(5)->activePreset()->deviceItem()->child(QStringLiteral("input"), 0)->child(
        QStringLiteral("eq"), 1);
    band->setChildValue(QStringLiteral("eqtype"), 4);
    band->setChildValue(QStringLiteral("frequency"), 1000.0);
    band->setChildValue(QStringLiteral("gain"), -3.0);
    band->setChildValue(QStringLiteral("quality"), 0.71);
    band->setChildValue(QStringLiteral("active"), false);
    QCOMPARE(group->memberAspectText(system(5), QStringLiteral("in.eq")).split(QLatin1Char('\n')).value(1),
             QStringLiteral("Bell (off): f=1000.0Hz, g=-3.0dB, q=0.71"));
    QCOMPARE(group->memberAspectText(system(5), QStringLiteral("beam")),
             QStringLiteral("Beam filters active, computed by an older version"));
    // An aspect without a text reads "?" for a member, while syncAspectName() below gives an empty
    // string for a key it doesn't know.
    QCOMPARE(group->memberAspectText(system(5), QStringLiteral("mbrs.name")), QStringLiteral("?"));
    QCOMPARE(Pxl::SpeakerGroupObject::syncAspectName(QStringLiteral("mbrs.ls.pos_z")), QStringLiteral("Height"));
    QCOMPARE(Pxl::SpeakerGroupObject::syncAspectName(QStringLiteral("other")), QString());

    // The last entry, 4, is none of the known states and must fall to the text for an unknown
    // state.
    const QVector<QPair<int, QString>> states{{-1, "Beam filters not initialized"},
                                              {0, "Beam filters off"},
                                              {1, "Beam filters computed for this scenario"},
                                              {2, "Scenario changed since beam filters computed"},
                                              {3, "Beam filters active, not based on scenario"},
                                              {100, "Beam filters active, computed by an older version"},
                                              {101, "Beam filters active, computed by a newer version"},
                                              {4, "Beam filters in unknown state"}};
    for (const auto &state : states)
        QCOMPARE(Pxl::beamFilterStateText(state.first), state.second);

    // A member's rigging, from its own summary: the system line, then one
    // line per component.
    const QString rigging = group->memberAspectText(system(5), QStringLiteral("rigging"));
    QVERIFY2(rigging.contains(QStringLiteral("\n---\n")), qPrintable(rigging));
    // The system line and the dashes come before the components, so n components make n + 2 lines
    // and n + 1 breaks. S5 has a top and one module, which gives 3.
    QCOMPARE(rigging.count(QLatin1Char('\n')), 1 + system(5)->componentCount());

    // The expected texts have a decimal point, so the default locale is fixed for the summaries
    // and set back to the system's at the end.
    QLocale::setDefault(QLocale::c());
    Pxl::RiggingSummaryLines summary;
    // The pinpoint line appears for a value set by hand, here 2, and is left out for the -1 set
    // further down. Name and manufacturer are still empty, which the first line shows as unknown.
    summary.manualPinpoint = 2;
    summary.components = {{QStringLiteral("Top"), 0.0, false, 0.0, {}, -1},
                          {QStringLiteral("Box"), 2.5, true, -1.5, {QStringLiteral("normal")}, 0},
                          {QStringLiteral("Box"), 4.0, true, 0.0, {QStringLiteral("normal"), QStringLiteral("wide")}, 1},
                          {QStringLiteral("Box"), 1.0, true, 0.0, {QStringLiteral("a"), QStringLiteral("b")}, 5}};
    // The four components cover the cases of the bracket: the top has none; a box with a single
    // filter choice shows its gain alone; one with two choices also names the chosen one, index 1
    // being "wide"; and index 5 of two choices is reported as unknown instead of being looked up.
    QCOMPARE(Pxl::riggingSummaryText(summary),
             QStringLiteral("-- unknown -- (-- unknown --)\npinpoint set to 2\n---\nTop @ 0.0\u00b0\n"
                            "Box @ 2.5\u00b0 (-1.5 dB)\nBox @ 4.0\u00b0 (wide, 0.0 dB)\n"
                            "Box @ 1.0\u00b0 (UNKNOWN FILTER SETTING, 0.0 dB)"));
    // Systems with a processor of their own name no gains or filters.
    summary.systemName = QStringLiteral("Line");
    summary.manufacturer = QStringLiteral("KV");
    summary.systemCategory = 3;
    summary.manualPinpoint = -1;
    // The same components as before, now with category 3: the brackets disappear although the
    // gains and filter choices are still in the summary.
    QCOMPARE(Pxl::riggingSummaryText(summary),
             QStringLiteral("Line (KV)\n---\nTop @ 0.0\u00b0\nBox @ 2.5\u00b0\nBox @ 4.0\u00b0\nBox @ 1.0\u00b0"));
    QLocale::setDefault(QLocale::system());
}

// Q_OBJECT in a class defined in a source file needs the moc output included in that same file,
// after the class.
HALCYRA_GUI_TEST_MAIN(TestSpeakerGroups)
#include "tst_speakergroups.moc"
