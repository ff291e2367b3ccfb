// The scenario database manager over the scenario files of every version:
// the working database, read-only opens with their connection names, the
// full check, the summary, loading, saving and clearing, the signals of the
// models it makes through the registry, and the definition checks.
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QFutureInterface>
#include <QtTest>

#include "pxl/acoustics/excitationspectra.h"
#include "support/persistentrig.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "support/scenariofiles.h"
#include "support/testmain.h"

using Pxl::FileState;
using Pxl::ScenarioDbManager;

namespace {

// Returns the SHA-256 of the whole file, or an empty array when it can't be opened. A file that
// exists but is empty still yields 32 bytes, so comparing two results also tells an absent file
// from one created empty in between; the write-ahead-log test relies on that for its "-wal" path.
QByteArray managerFileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Takes the first column of the first row. A statement that fails or yields no row gives an
// invalid QVariant, which toInt() turns into 0 and toString() into an empty string.
QVariant managerScalar(const QSqlDatabase &db, const QString &statement)
{
    // The query is local, so its statement is finished on return and leaves no open read on the
    // connection when a test goes on to load, save or close.
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

// Every row of every table, as text, through the manager's own connection
// (the working database is locked to it).
// The file format's read and write versions (header bytes 18 and 19): 1 for
// a rollback journal, 2 for a write-ahead log.
QPair<int, int> managerFileFormatVersions(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    // Twenty bytes are just enough to reach index 19. A shorter or unreadable file gives {-1, -1},
    // which equals neither the {1, 1} nor the {2, 2} that the tests expect.
    const QByteArray header = file.read(20);
    if (header.size() < 20)
        return {-1, -1};
    return {int(header.at(18)), int(header.at(19))};
}

// Turns the database content into one comparable text. It takes the caller's connection instead of
// opening the file again, because the working database is held in exclusive locking mode.
QString managerDump(const QSqlDatabase &db)
{
    QString dump;
    for (const QString &table : ScenarioFiles::currentTables()) {
        QSqlQuery query(db);
        // Sorting by the first two columns makes the text independent of the order in which rows
        // were stored, so a reloaded copy compares equal. SQLite rejects ORDER BY 2 for a
        // one-column result, so each listed table needs at least two columns.
        query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2;").arg(table));
        // The heading is written even for a table without rows, so an emptied table still shows up
        // as a heading with nothing below it.
        dump += QStringLiteral("== %1\n").arg(table);
        while (query.next()) {
            QStringList cells;
            // NULL is spelled out because toString() would give an empty string for it, and a
            // column changed from NULL to '' would go unnoticed.
            for (int i = 0; i < query.record().count(); ++i)
                cells << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            dump += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return dump;
}

// Row counts of the tables in a file, read by the sqlite3 shell.
QString managerShellCounts(const QString &path, const QStringList &tables)
{
    // Builds one SELECT per table, in the order of the list. The shell prints its default form,
    // such as "routing|3", one line per table; callers build the same text from the manager's
    // connection, so both sides must walk the same list in the same order.
    QString script;
    for (const QString &table : tables)
        script += QStringLiteral("SELECT '%1', count(*) FROM %1;\n").arg(table);
    return ScenarioFiles::shell(path, script);
}

// Installs the makers of the test's own models for as long as it lives.
struct ManagerTestModels
{
    // Create this before the manager under test. Locals are destroyed in reverse order, so the
    // manager and its models are then gone before the former makers return.
    ManagerTestModels()
    {
        // Starts from a fresh Makers object, so makers other than the three set below have their
        // default state here and are not carried over from the set installed before.
        Pxl::ScenarioModelRegistry::Makers makers;
        makers.devices = [](ScenarioDbManager *m) { return new PersistentRig::Devices(m); };
        makers.presets = [](Pxl::DCRUniversal *, ScenarioDbManager *m) { return new PersistentRig::Presets(m); };
        makers.listenerObjects = [](Pxl::Scenario *, ScenarioDbManager *m) {
            return new PersistentRig::ListenersModel(m);
        };
        // setMakers() hands back the set it replaces; keeping it is what lets the destructor undo
        // the change to the registry, which is shared by the whole process.
        before = Pxl::ScenarioModelRegistry::setMakers(makers);
    }
    ~ManagerTestModels() { Pxl::ScenarioModelRegistry::setMakers(before); }
    Pxl::ScenarioModelRegistry::Makers before;
};

// Stands in for a DSP library: it gives the prepared answer whatever path is asked for, so a test
// sees what the manager makes of a known result. The file named in the call need not exist.
class ManagerFakeDspLibrary : public Pxl::ScenarioDspLibrary
{
public:
    FileCheck answer;
    // The model last handed over through setDevicesModel(), null until then. It is a plain pointer
    // and this class does not delete it.
    Pxl::DevicesModel *devices = nullptr;
    FileCheck checkDefinitionFile(const QString &) override { return answer; }
    void setDevicesModel(Pxl::DevicesModel *model) override { devices = model; }
};

// Stands in for a speaker library. The future it returns is already finished, carrying either the
// prepared answer or an exception, so no thread or real definition file is involved.
class ManagerFakeSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    VerifyResult answer;
    // Read at the time of the call, so a test can run one successful check, set this, and run a
    // failing one through the same manager.
    bool fail = false;
    QFuture<VerifyResult> verifyFile(const QString &) override
    {
        QFutureInterface<VerifyResult> future;
        future.reportStarted();
        if (fail)
            future.reportException(Pxa::Exception(QStringLiteral("unreadable definition")));
        else
            future.reportResult(answer);
        // Needed after both branches: a future that is started but not reported finished would
        // leave a waiting caller blocked. Reporting an exception also marks the future as
        // cancelled, which the failing check looks for later.
        future.reportFinished();
        return future.future();
    }
};

} // namespace

// Qt Test runs the private slots in order, and calls a slot ending in _data first to supply the
// rows for the slot of the same name. The tests share the temporary folder, the serial number and
// the process-wide model registry, but each makes its own working database under its own file
// name, so none depends on what another has loaded.
class TestScenarioDbManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workingDatabaseOpensEmptyScenario();
    void workingDatabaseOfAnOlderVersionIsUpgraded();
    void unopenableWorkingDatabaseIsNotOpen();
    void readOnlyOpensNameTheirConnections();
    void readOnlyCheck_data();
    void readOnlyCheck();
    void loadFromFile_data();
    void loadFromFile();
    void loadingVersionNineTakesDefaults();
    void failedLoadsLeaveTheWorkingDatabase_data();
    void failedLoadsLeaveTheWorkingDatabase();
    void loadNeverWritesAtItsSource();
    void writeAheadLogSourceGetsNoIndexBesideIt_data();
    void writeAheadLogSourceGetsNoIndexBesideIt();
    void saveToWritesTheWholeScenario();
    void workingDatabaseLogsCommitsAndClosesAsAnOrdinaryFile();
    void clearProject();
    void checkScenarioAsksTheModels_data();
    void checkScenarioAsksTheModels();
    void summaryCountsAndEscapes();
    void userChangesIgnoreSpeakerGroups();
    void transitionsNest();
    void definitionChecksWithoutLibraries();
    void definitionChecksWithLibraries();
    void excitationSpectraAreHandedIn();

private:
    QString fixture(int version, const QStringList &edits = {});
    // Holds the files the tests make and is removed together with the test object.
    QTemporaryDir m_folder;
    // Goes into generated file names and is only ever counted up, so repeated data rows of one
    // test do not meet files left by earlier rows.
    int m_serial = 0;
};

void TestScenarioDbManager::initTestCase()
{
    // Points the standard writable locations at separate test folders, so the user's own
    // application data is not touched. It has to come before code that asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    // A failure in initTestCase() makes Qt Test skip the remaining tests, which is right here
    // because they all need this folder.
    QVERIFY(m_folder.isValid());
}

QString TestScenarioDbManager::fixture(int version, const QStringList &edits)
{
    // The serial comes first and the version second: the fourth file made, at version 17, is
    // "fixture_3_v17.scn". Two fixtures of the same version therefore stay separate files.
    const QString path = m_folder.filePath(QStringLiteral("fixture_%1_v%2.scn").arg(m_serial++).arg(version));
    QString error;
    // Reports a failure as a warning because QVERIFY leaves the function with a bare return, which
    // a function returning QString can't do. The path is returned either way.
    if (!ScenarioFiles::makeScenarioFile(path, version, edits, &error))
        qWarning().noquote() << "fixture" << version << "failed:" << error;
    return path;
}

void TestScenarioDbManager::workingDatabaseOpensEmptyScenario()
{
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    const QString path = m_folder.filePath(QStringLiteral("work/scenario"));
    // SQLite creates a missing database file but not a missing folder, so the folder must exist
    // first. unopenableWorkingDatabaseIsNotOpen() leaves this step out on purpose.
    QDir().mkpath(m_folder.filePath(QStringLiteral("work")));
    {
        // The handle lives in its own block so that the manager is gone when the test asks whether
        // the connection "scenario" was removed.
        ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(configuration, path);
        QCOMPARE(manager->connectionName(), QStringLiteral("scenario"));
        QCOMPARE(manager->loadState(), ScenarioDbManager::Ready);
        QCOMPARE(int(manager->checkScenario()), int(FileState::Ok));
        QCOMPARE(manager->fileVersion(), 17);
        QCOMPARE(manager->summaryHtml(), QStringLiteral("<h3>My System Setup</h3>(Empty)"));
        // An empty scenario is not a database without rows: it already has one auto_eq row and
        // device 1, the virtual matrix, while the summary still says "(Empty)".
        QCOMPARE(managerScalar(manager->database(), QStringLiteral("SELECT count(*) FROM auto_eq")).toInt(), 1);
        QCOMPARE(managerScalar(manager->database(), QStringLiteral("SELECT name FROM device WHERE id=1")).toString(),
                 QStringLiteral("Virtual Matrix"));
        // Exclusive locking keeps other connections out, which is why these tests read the working
        // database through the manager's own connection. It also lets SQLite run a write-ahead log
        // without a "-shm" file.
        QCOMPARE(managerScalar(manager->database(), QStringLiteral("PRAGMA main.locking_mode")).toString(),
                 QStringLiteral("exclusive"));
    }
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("scenario")));
    QVERIFY(ScenarioDbManager::stateDatabasePath().endsWith(QStringLiteral("/scenario")));
    // Being usable is wider than being Ok: a scenario with broken presets may still be used,
    // whereas one that is too new or has incomplete routing may not.
    QVERIFY(ScenarioDbManager::isUsableState(FileState::BrokenPresets));
    QVERIFY(!ScenarioDbManager::isUsableState(FileState::TooNew));
    QVERIFY(!ScenarioDbManager::isUsableState(FileState::RoutingIncomplete));
}

void TestScenarioDbManager::workingDatabaseOfAnOlderVersionIsUpgraded()
{
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    const QString path = fixture(12);
    // Here the old file itself is opened as the working database rather than loaded into one, so
    // the upgrade from 12 to 17 happens in that file.
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(configuration, path);
    QCOMPARE(manager->loadState(), ScenarioDbManager::Ready);
    QCOMPARE(manager->fileVersion(), 17);
    QCOMPARE(int(manager->checkScenario()), int(FileState::Ok));
    // 4 is also the value found after clearing a project and after loading a version 9 file.
    QCOMPARE(managerScalar(manager->database(), QStringLiteral("SELECT file_vendor_id FROM scenario")).toInt(), 4);
}

void TestScenarioDbManager::unopenableWorkingDatabaseIsNotOpen()
{
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    // The expected message must be announced before the call that prints it. Qt Test also fails
    // the test if the message does not come, so this line checks the logging too.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Couldn't open application DB.")));
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration,
                                             m_folder.filePath(QStringLiteral("missing/folder/scenario")));
    // A failed open still returns a manager. Callers have to ask checkScenario() for the state, as
    // a non-null handle does not mean that a database is open.
    QVERIFY(manager);
    QCOMPARE(int(manager->checkScenario()), int(FileState::NotOpen));
    QVERIFY(!ScenarioDbManager::isUsableState(manager->checkScenario()));
}

void TestScenarioDbManager::readOnlyOpensNameTheirConnections()
{
    const QString path = fixture(17);
    const QByteArray hash = managerFileHash(path);
    // The first manager comes from the static function, which takes the libraries as arguments;
    // the second comes from an existing manager through the member function. Both draw their
    // connection names from the same running number.
    ScenarioDbManager::Handle first = ScenarioDbManager::openReadOnly(path, nullptr, nullptr, nullptr);
    ScenarioDbManager::Handle second = first->openReadOnly(path);
    const QString firstName = first->connectionName();
    QVERIFY(firstName.startsWith(QStringLiteral("readonly_scenario_")));
    // "readonly_scenario_" has 18 characters, so mid(18) leaves the number: "readonly_scenario_4"
    // gives 4 and the second manager must be 5. The start value is not assumed, because other
    // tests in the process may have opened read-only files already.
    const int n = firstName.mid(18).toInt();
    QCOMPARE(second->connectionName(), QStringLiteral("readonly_scenario_%1").arg(n + 1));
    QCOMPARE(int(first->checkScenario()), int(FileState::Ok));
    QCOMPARE(second->summaryHtml(), QStringLiteral("<h3>Fixture v17</h3>(Empty)"));
    QVERIFY(QSqlDatabase::contains(firstName));
    // Closing one manager must remove its own connection and leave the other's alone. Both are
    // closed before the file is hashed again, so changes made on closing would show as well.
    first.reset();
    QVERIFY(!QSqlDatabase::contains(firstName));
    QVERIFY(QSqlDatabase::contains(second->connectionName()));
    second.reset();
    // Judged, never written.
    QCOMPARE(managerFileHash(path), hash);
}

// The first rows walk the version limits: 4 is still Legacy, 5 is the first Ok here, 17 is current
// and 18 is too new. The edited rows damage a file of a known version. They also differ in load
// state: old and too new files still reach Ready, while damaged ones stop at Opened.
void TestScenarioDbManager::readOnlyCheck_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("loadState");
    QTest::newRow("version 0") << 0 << QStringList() << int(FileState::Legacy) << int(ScenarioDbManager::Ready);
    QTest::newRow("version 4") << 4 << QStringList() << int(FileState::Legacy) << int(ScenarioDbManager::Ready);
    QTest::newRow("version 5") << 5 << QStringList() << int(FileState::Ok) << int(ScenarioDbManager::Ready);
    QTest::newRow("version 9") << 9 << QStringList() << int(FileState::Ok) << int(ScenarioDbManager::Ready);
    QTest::newRow("version 17") << 17 << QStringList() << int(FileState::Ok) << int(ScenarioDbManager::Ready);
    QTest::newRow("version 18") << 18 << QStringList() << int(FileState::TooNew) << int(ScenarioDbManager::Ready);
    QTest::newRow("no routing table") << 17 << QStringList{ScenarioFiles::dropTable(QStringLiteral("routing"))}
                                      << int(FileState::Inconsistent) << int(ScenarioDbManager::Opened);
    // A negative version is below the legacy limit too, yet it must be reported as Inconsistent
    // and not as an old file.
    QTest::newRow("negative version") << 17 << QStringList{QStringLiteral("UPDATE scenario SET file_version = -1;")}
                                      << int(FileState::Inconsistent) << int(ScenarioDbManager::Opened);
    // The version 13 file loses one column and keeps its version number. The check must therefore
    // look at columns as well as at tables.
    QTest::newRow("humidity missing at 13")
        << 13 << QStringList{ScenarioFiles::dropColumn(QStringLiteral("scenario"), QStringLiteral("humidity"))}
        << int(FileState::Inconsistent) << int(ScenarioDbManager::Opened);
}

void TestScenarioDbManager::readOnlyCheck()
{
    QFETCH(int, version);
    QFETCH(QStringList, edits);
    QFETCH(int, state);
    QFETCH(int, loadState);
    const QString path = fixture(version, edits);
    // Opened without a library and without loading, so the file is judged at its own version; a
    // version 5 file must be Ok as it stands.
    ScenarioDbManager::Handle manager = ScenarioDbManager::openReadOnly(path, nullptr, nullptr, nullptr);
    QCOMPARE(int(manager->checkScenario()), state);
    QCOMPARE(int(manager->loadState()), loadState);
    // A file that is too new can't be used, but its name can still be shown to the user, so the
    // summary and the scenario row must be readable.
    if (version == 18) {
        QCOMPARE(manager->summaryHtml(), QStringLiteral("<h3>Fixture v18</h3>(Empty)"));
        QVERIFY(!manager->scenario()->value(QStringLiteral("name")).toString().isEmpty());
    }
}

void TestScenarioDbManager::loadFromFile_data()
{
    QTest::addColumn<int>("version");
    // Both ends are included, which gives 18 rows, from version 0 up to the current version 17.
    for (int version = 0; version <= 17; ++version)
        QTest::newRow(qPrintable(QStringLiteral("version %1").arg(version))) << version;
}

void TestScenarioDbManager::loadFromFile()
{
    QFETCH(int, version);
    const QString path = fixture(version);
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("load_%1").arg(version)));
    // Created after the manager is open, so reloads during opening are not counted and exactly one
    // must come from the load.
    QSignalSpy reloaded(manager.get(), &ScenarioDbManager::modelsReloaded);
    QVERIFY(manager->loadFromFile(path));
    QCOMPARE(reloaded.count(), 1);
    // The working database keeps the current version whatever the file had: loading version 3
    // still gives 17, because the rows are taken over into the current tables.
    QCOMPARE(manager->fileVersion(), 17);
    QCOMPARE(int(manager->checkScenario()), int(FileState::Ok));
    QCOMPARE(managerScalar(manager->database(), QStringLiteral("SELECT name FROM scenario")).toString(),
             QStringLiteral("Fixture v%1").arg(version));
    // Every row of the file arrived: the shell counts the file's tables.
    QStringList tables;
    // Older versions lack some of today's tables, and counting a missing table would be an error
    // in the shell. Asking sqlite_master first leaves just the tables the file really has;
    // trimmed() drops the line end of the shell's answer.
    for (const QString &table : ScenarioFiles::currentTables()) {
        if (ScenarioFiles::shell(path, QStringLiteral("SELECT name FROM sqlite_master WHERE name='%1';").arg(table))
                .trimmed()
            == table)
            tables << table;
    }
    // Not compared by count: a new working database already holds one auto_eq row before a file is
    // loaded.
    tables.removeAll(QStringLiteral("auto_eq"));
    QString ours;
    for (const QString &table : qAsConst(tables))
        ours += QStringLiteral("%1|%2\n").arg(table).arg(
            managerScalar(manager->database(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt());
    QCOMPARE(ours, managerShellCounts(path, tables));
    // "loadme" is the name under which the file is attached during a load. Once the load is over
    // it must no longer be in the connection's list of databases.
    QCOMPARE(managerScalar(manager->database(),
                           QStringLiteral("SELECT count(*) FROM pragma_database_list WHERE name='loadme'"))
                 .toInt(),
             0);
}

void TestScenarioDbManager::loadingVersionNineTakesDefaults()
{
    const QString path = fixture(9);
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("load_nine")));
    // The working scenario had rows of the tables that version 9 lacks.
    QVERIFY(manager->loadFromFile(fixture(17)));
    QVERIFY(managerScalar(manager->database(), QStringLiteral("SELECT count(*) FROM listener_object_average")).toInt()
            > 0);
    QVERIFY(manager->loadFromFile(path));
    const QSqlDatabase db = manager->database();
    for (const char *table :
         {"listener_object_average", "auto_eq_biquad", "preset_device_spec", "device_group_devices"})
        QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
    // These columns must get defaults and not keep what the version 17 load left behind: 60.0 for
    // humidity, 0 for air absorption, 4 for the vendor and 60.0 for the lower end of the spectrum
    // range.
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT humidity FROM scenario")).toDouble(), 60.0);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT air_absorption FROM scenario")).toInt(), 0);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT file_vendor_id FROM scenario")).toInt(), 4);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT spectrum_splrange_lo FROM scenario")).toDouble(), 60.0);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT local_preset_id IS NULL FROM dsp WHERE id=1")).toInt(), 1);
    // 18.5 is the file's own value. A cleared project has 20.0, so this tells a copied column from
    // one that fell back to its default.
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT temperature FROM scenario")).toDouble(), 18.5);
    // is_solo exists from version 9 on: it is the file's value.
    const QString solo = QStringLiteral("SELECT is_solo FROM device_loudspeaker_system WHERE device_id=3");
    // The expected value is read from the file by the shell instead of being written here, so the
    // test follows the fixture if its rows change.
    QCOMPARE(managerScalar(db, solo).toInt(), ScenarioFiles::shell(path, solo + QLatin1Char(';')).trimmed().toInt());
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM preset WHERE device_spec_id IS NOT NULL")).toInt(),
             0);
}

// The log column is a regular expression for the message that must be printed. The rows fail at
// different stages: when attaching, when reading the version, when judging it, and in the middle
// of copying the tables.
void TestScenarioDbManager::failedLoadsLeaveTheWorkingDatabase_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("log");
    QTest::newRow("version 18") << 18 << QStringList()
                                << QStringLiteral("^Failed to read project: DB transaction failed: Attempting to load "
                                                  "file of version 18, ours is 17$");
    // The version is acceptable, so the load starts copying and fails at the INSERT for the
    // missing table. Rows already replaced by then must be rolled back.
    QTest::newRow("a table of its version missing")
        << 16 << QStringList{ScenarioFiles::dropTable(QStringLiteral("listener_object_average"))}
        << QStringLiteral("^Failed to read project: DB transaction failed: INSERT INTO listener_object_average");
    QTest::newRow("no scenario row") << 17 << QStringList{QStringLiteral("DELETE FROM scenario;")}
                                     << QStringLiteral("^Failed to read project: DB query failed: "
                                                       "Failed to read file version.$");
    // 4294967313 is 2^32 + 17. Cut to 32 bits it would read as 17, the current version, so the row
    // makes sure that the number is compared at full width.
    QTest::newRow("version 2^32 + 17")
        << 17 << QStringList{QStringLiteral("UPDATE scenario SET file_version = 4294967313;")}
        << QStringLiteral("^Failed to read project: DB transaction failed: Attempting to load file of version "
                          "4294967313, ours is 17$");
    // The same on the negative side: the low 32 bits of -4294967279 are 17 as well. Being
    // negative, it is reported as unreadable and not as too new.
    QTest::newRow("version -2^32 + 17")
        << 17 << QStringList{QStringLiteral("UPDATE scenario SET file_version = -4294967279;")}
        << QStringLiteral("^Failed to read project: DB transaction failed: Attempting to load file of unreadable "
                          "version -4294967279$");
    // SQLite keeps this value as text. A reading that accepts leading digits would see 18, so the
    // expected message quotes the whole text and calls it unreadable.
    QTest::newRow("version '18abc'")
        << 17 << QStringList{QStringLiteral("UPDATE scenario SET file_version = '18abc';")}
        << QStringLiteral("^Failed to read project: DB transaction failed: Attempting to load file of unreadable "
                          "version 18abc$");
    // The version -1 is a marker for the test function, which then writes a garbage file itself
    // and does not call fixture().
    QTest::newRow("not a database") << -1 << QStringList() << QStringLiteral("^Failed attach:");
}

void TestScenarioDbManager::failedLoadsLeaveTheWorkingDatabase()
{
    QFETCH(int, version);
    QFETCH(QStringList, edits);
    QFETCH(QString, log);
    QString path;
    if (version < 0) {
        path = m_folder.filePath(QStringLiteral("garbage_%1.scn").arg(m_serial++));
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' do not start with the SQLite header, so the file is refused as soon as
        // it is attached, before a transaction begins.
        garbage.write(QByteArray(4096, 'x'));
    } else {
        path = fixture(version, edits);
    }
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(
        configuration, m_folder.filePath(QStringLiteral("failed_%1").arg(m_serial++)));
    // Gives the working database content worth losing, so that an emptied or half-replaced
    // scenario differs from the dump taken next.
    QVERIFY(manager->loadFromFile(fixture(12)));
    const QString before = managerDump(manager->database());
    QSignalSpy reloaded(manager.get(), &ScenarioDbManager::modelsReloaded);
    // A file that can't be attached is logged as critical; a failure after that is logged as a
    // warning. The message type has to match for the message to be ignored.
    if (version < 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(log));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log));
    QVERIFY(!manager->loadFromFile(path));
    QCOMPARE(managerDump(manager->database()), before);
    // When the failure comes after attaching, the models are reloaded once, so they match the
    // rolled-back database. A failed attach has changed nothing and sends no signal.
    QCOMPARE(reloaded.count(), version < 0 ? 0 : 1);
    // No transaction was left open and the file is detached.
    QVERIFY(manager->database().transaction());
    manager->database().rollback();
    // A file still attached from the failed load would hold the schema name and make this attach
    // fail.
    QVERIFY(manager->loadFromFile(fixture(17)));
}

void TestScenarioDbManager::loadNeverWritesAtItsSource()
{
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("source_work")));
    QVERIFY(manager->loadFromFile(fixture(12)));
    const QString before = managerDump(manager->database());
    // A file that is not there stays absent: the load is an error.
    const QString missing = m_folder.filePath(QStringLiteral("missing scenario.scn"));
    // By default SQLite creates a missing file when it is attached. The load must refuse instead,
    // and the checks below make sure that no empty file appears at the path.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed attach:")));
    QVERIFY(!manager->loadFromFile(missing));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(managerDump(manager->database()), before);
    // Characters that mean something in a URI stay part of the file name; the
    // file loaded is left byte for byte as it was.
    const QString odd = m_folder.filePath(QStringLiteral("odd #1 ?mode=rwc&x=%41.scn"));
    QVERIFY(QFile::copy(fixture(17), odd));
    const QByteArray hash = managerFileHash(odd);
    QVERIFY(manager->loadFromFile(odd));
    QCOMPARE(managerScalar(manager->database(), QStringLiteral("SELECT name FROM scenario")).toString(),
             QStringLiteral("Fixture v17"));
    QCOMPARE(managerFileHash(odd), hash);
    // This is the name that would remain if the path were cut at the question mark; such a file
    // must not have been created.
    QVERIFY(!QFileInfo::exists(m_folder.filePath(QStringLiteral("odd #1 "))));
}

void TestScenarioDbManager::writeAheadLogSourceGetsNoIndexBesideIt_data()
{
    QTest::addColumn<bool>("logHoldsCommits");
    QTest::addColumn<QString>("name");
    // In this row the name stands in the main file and there is no log to copy. In the next one
    // the new name stands in the log alone, so finding it proves that the log was read.
    QTest::newRow("empty log") << false << "Fixture v17";
    QTest::newRow("log holding a commit") << true << "From the log";
}

// A file in write-ahead-log mode without its shared-memory index ("-shm"),
// as a copy or a backup leaves it: judging and loading it create nothing
// beside it and change neither the file nor its log, and what the log holds
// is read.
void TestScenarioDbManager::writeAheadLogSourceGetsNoIndexBesideIt()
{
    QFETCH(bool, logHoldsCommits);
    QFETCH(QString, name);
    const QString fixturePath = fixture(17);
    const QString source = m_folder.filePath(QStringLiteral("wal_source_%1.scn").arg(m_serial++));
    const QString connection = QStringLiteral("wal_source_writer");
    {
        // The writer and its query live in this block because the connection may be removed only
        // after the last objects using it are gone.
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        writer.setDatabaseName(fixturePath);
        QVERIFY(writer.open());
        QSqlQuery query(writer);
        // The mode is stored in the file header, so it lasts after the writer closes; both rows
        // therefore start from a file marked {2, 2}.
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=WAL;")));
        if (logHoldsCommits) {
            // The commit stays in the log while the writer is open: the copy
            // taken then is a file and its log, without an index.
            QVERIFY(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0;")));
            QVERIFY(query.exec(QStringLiteral("UPDATE scenario SET name = 'From the log';")));
            // Copied before the writer closes: closing the last connection writes the log back
            // into the file and deletes it, and nothing would be left to read from the log.
            QVERIFY(QFile::copy(fixturePath, source));
            QVERIFY(QFile::copy(fixturePath + QStringLiteral("-wal"), source + QStringLiteral("-wal")));
        }
        // Drops the active statement so that the connection can close properly.
        query = QSqlQuery();
        writer.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Here the copy is taken after closing, when the main file is complete and stands alone.
    if (!logHoldsCommits)
        QVERIFY(QFile::copy(fixturePath, source));
    QCOMPARE(managerFileFormatVersions(source), qMakePair(2, 2));
    // QFileInfo gives size 0 for a file that does not exist, so this also covers the row without a
    // log.
    QCOMPARE(QFileInfo(source + QStringLiteral("-wal")).size() > 0, logHoldsCommits);
    const QByteArray fileHash = managerFileHash(source);
    const QByteArray logHash = managerFileHash(source + QStringLiteral("-wal"));
    // Lists the names that begin with the source's name, that is the file and its "-wal" if there
    // is one. The same listing after judging and loading must match, so a new sibling of whatever
    // ending is noticed.
    const QStringList files = QDir(m_folder.path()).entryList({QFileInfo(source).fileName() + QLatin1Char('*')});

    {
        ScenarioDbManager::Handle judged = ScenarioDbManager::openReadOnly(source, nullptr, nullptr, nullptr);
        QCOMPARE(int(judged->checkScenario()), int(FileState::Ok));
        QCOMPARE(judged->summaryHtml(), QStringLiteral("<h3>%1</h3>(Empty)").arg(name));
        // Checked while the read-only manager is still open, since an index that is removed on
        // closing would otherwise escape notice.
        QVERIFY(!QFileInfo::exists(source + QStringLiteral("-shm")));
    }
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(
        configuration, m_folder.filePath(QStringLiteral("wal_work_%1").arg(m_serial++)));
    QVERIFY(manager->loadFromFile(source));
    QCOMPARE(managerScalar(manager->database(), QStringLiteral("SELECT name FROM scenario")).toString(), name);
    QCOMPARE(QDir(m_folder.path()).entryList({QFileInfo(source).fileName() + QLatin1Char('*')}), files);
    QCOMPARE(managerFileHash(source), fileHash);
    // Without a log both hashes are empty, so equality then means that none was created.
    QCOMPARE(managerFileHash(source + QStringLiteral("-wal")), logHash);
}

void TestScenarioDbManager::saveToWritesTheWholeScenario()
{
    const QString source = fixture(17);
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("save_work")));
    QVERIFY(manager->loadFromFile(source));
    // Quotes of either kind stay part of the name (the paths are bound values).
    const QString target = m_folder.filePath(QStringLiteral("saved with \"double\" and 'single' quotes.scn"));
    QVERIFY(manager->saveTo(target));
    QString counts;
    for (const QString &table : ScenarioFiles::currentTables())
        counts += QStringLiteral("%1|%2\n").arg(table).arg(
            managerScalar(manager->database(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt());
    // The shell reads the saved file independently of the manager, so the counts don't rest on the
    // code under test.
    QCOMPARE(managerShellCounts(target, ScenarioFiles::currentTables()), counts);
    ScenarioDbManager::Handle saved = ScenarioDbManager::openReadOnly(target, nullptr, nullptr, nullptr);
    QCOMPARE(int(saved->checkScenario()), int(FileState::Ok));
    QCOMPARE(saved->summaryHtml(), QStringLiteral("<h3>Fixture v17</h3>(Empty)"));
    // Counts alone would miss changed values; the dumps compare the contents of the listed tables.
    // Two connections are used, one for each database.
    QCOMPARE(managerDump(saved->database()), managerDump(manager->database()));
    const QString dump = managerDump(manager->database());
    // Empties the project first, so the equal dump afterwards must come from the saved file and
    // not from rows that were still there. The read-only manager stays open on that file during
    // the load.
    manager->clearProject();
    QVERIFY(manager->loadFromFile(target));
    QCOMPARE(managerDump(manager->database()), dump);
}

// Commits of the working database go to a write-ahead log (they do not wait
// for the disk); a saved file and the closed working database are ordinary
// rollback-journal files without siblings, as read-only checks expect.
void TestScenarioDbManager::workingDatabaseLogsCommitsAndClosesAsAnOrdinaryFile()
{
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    const QString working = m_folder.filePath(QStringLiteral("wal_work"));
    const QString target = m_folder.filePath(QStringLiteral("wal_saved.scn"));
    {
        ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(configuration, working);
        QVERIFY(manager->loadFromFile(fixture(17)));
        QCOMPARE(managerScalar(manager->database(), QStringLiteral("PRAGMA main.journal_mode")).toString(),
                 QStringLiteral("wal"));
        // The header is read straight from the file, not through SQL, so it shows what another
        // program would find while the manager is open.
        QCOMPARE(managerFileFormatVersions(working), qMakePair(2, 2));
        QVERIFY(QFileInfo::exists(working + QStringLiteral("-wal")));
        // With exclusive locking SQLite keeps the log's index in its own memory, so no
        // shared-memory file is needed.
        QVERIFY(!QFileInfo::exists(working + QStringLiteral("-shm")));
        QVERIFY(manager->saveTo(target));
        QCOMPARE(managerFileFormatVersions(target), qMakePair(1, 1));
    }
    // Read after the block has closed the manager: {1, 1} means that closing returned the file to
    // rollback-journal mode.
    QCOMPARE(managerFileFormatVersions(working), qMakePair(1, 1));
    for (const QString &sibling : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QVERIFY2(!QFileInfo::exists(target + sibling), qPrintable(sibling));
        // A truncated journal is no journal.
        if (sibling == QStringLiteral("-journal"))
            QCOMPARE(QFileInfo(working + sibling).size(), 0);
        else
            QVERIFY2(!QFileInfo::exists(working + sibling), qPrintable(sibling));
    }
    // The closed working database holds the last commits.
    ScenarioDbManager::Handle reopened = ScenarioDbManager::openReadOnly(working, nullptr, nullptr, nullptr);
    QCOMPARE(reopened->summaryHtml(), QStringLiteral("<h3>Fixture v17</h3>(Empty)"));
}

void TestScenarioDbManager::clearProject()
{
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("clear_work")));
    QVERIFY(manager->loadFromFile(fixture(17)));
    // The colour index is the one scenario value here that must survive clearing, so it is noted
    // beforehand. It must not be 0, or a reset to 0 could not be told from a kept value.
    const int colourIndex =
        managerScalar(manager->database(), QStringLiteral("SELECT listener_colour_index FROM scenario")).toInt();
    QVERIFY(colourIndex != 0);
    QSignalSpy reloaded(manager.get(), &ScenarioDbManager::modelsReloaded);
    manager->clearProject();
    QCOMPARE(reloaded.count(), 1);
    const QSqlDatabase db = manager->database();
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT listener_colour_index FROM scenario")).toInt(), colourIndex);
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this one comparison also
    // shows that none of the seven columns is NULL. The empty place between the first two bars is
    // the description.
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT name || '|' || description || '|' || temperature || '|' || "
                                              "excitation_spectrum || '|' || humidity || '|' || file_version || '|' || "
                                              "file_vendor_id FROM scenario"))
                 .toString(),
             QStringLiteral("My System Setup||20.0|4|60.0|17|4"));
    // One device, one preset and one auto_eq row remain, as a new scenario needs them; tables
    // filled by the user, such as routing, end up empty.
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM device")).toInt(), 1);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM preset")).toInt(), 1);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM auto_eq")).toInt(), 1);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM routing")).toInt(), 0);
    QCOMPARE(managerScalar(db, QStringLiteral("SELECT count(*) FROM listener_object")).toInt(), 0);
    QCOMPARE(int(manager->checkScenario()), int(FileState::Ok));
    QCOMPARE(manager->summaryHtml(), QStringLiteral("<h3>My System Setup</h3>(Empty)"));
}

void TestScenarioDbManager::checkScenarioAsksTheModels_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<int>("state");
    // The text holds the words for what is to be broken, and the test looks for each with
    // contains(). An empty text breaks nothing.
    QTest::newRow("nothing") << QString() << int(FileState::Ok);
    QTest::newRow("two devices on one DSP") << QStringLiteral("dsp") << int(FileState::Inconsistent);
    QTest::newRow("listener areas") << QStringLiteral("areas") << int(FileState::Inconsistent);
    QTest::newRow("virtual matrix preset") << QStringLiteral("matrix") << int(FileState::VirtualMatrixInvalid);
    QTest::newRow("presets") << QStringLiteral("presets") << int(FileState::BrokenPresets);
    // Breaks two things at once to fix the order of judgement: an invalid virtual matrix is
    // reported ahead of broken presets. That matters because broken presets alone leave a scenario
    // usable.
    QTest::newRow("matrix before presets") << QStringLiteral("matrix presets") << int(FileState::VirtualMatrixInvalid);
}

void TestScenarioDbManager::checkScenarioAsksTheModels()
{
    QFETCH(QString, broken);
    QFETCH(int, state);
    // Has to stand before the manager: the casts below are valid only for models made by these
    // makers.
    const ManagerTestModels models;
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager = ScenarioDbManager::openStateDatabase(
        configuration, m_folder.filePath(QStringLiteral("check_%1").arg(m_serial++)));
    QVERIFY(manager->loadFromFile(fixture(17)));
    QVERIFY(manager->devicesModel());
    auto *presets = static_cast<PersistentRig::Presets *>(manager->presetsModel());
    auto *listeners = static_cast<PersistentRig::ListenersModel *>(manager->listenerObjectsModel());
    // By now the manager has been opened and has loaded a file, and the virtual matrix must have
    // been updated at least twice.
    QVERIFY(presets->virtualMatrixUpdates >= 2);
    // Gives the device in row 2 the DSP with id 1, which is already taken by another device, so
    // two devices claim one DSP.
    if (broken.contains(QLatin1String("dsp")))
        manager->devicesModel()->deviceObjectAt(2)->setValue(QStringLiteral("dsp_id"), 1);
    listeners->areasValid = !broken.contains(QLatin1String("areas"));
    presets->virtualMatrixValid = !broken.contains(QLatin1String("matrix"));
    presets->presetsValid = !broken.contains(QLatin1String("presets"));
    QCOMPARE(int(manager->checkScenario()), state);
}

void TestScenarioDbManager::summaryCountsAndEscapes()
{
    const ManagerTestModels models;
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("summary_work")));
    QSqlDatabase db = manager->database();
    // L and R share one category and make up the 2 speaker systems. Of Amp, Group and Amp2 just
    // one counts as a DSP amp. The name holds markup characters to check the escaping.
    QVERIFY(PersistentRig::runAll(db, {QStringLiteral("INSERT INTO dsp (id, device_type_id) VALUES (1, 6401);"),
                                       QStringLiteral("INSERT INTO device VALUES (2, 1, 'L', NULL), (3, 1, 'R', NULL), "
                                                      "(4, 0, 'Amp', 1), (5, 3, 'Group', NULL), (6, 4, 'Amp2', NULL);"),
                                       QStringLiteral("UPDATE scenario SET name = '<b>Hall & Co</b>';")}));
    // The rows were written by SQL behind the models' backs, so the models must read them again
    // before the summary can count them.
    manager->reloadModels();
    QCOMPARE(manager->summaryHtml(), QStringLiteral("<h3>&lt;b&gt;Hall &amp; Co&lt;/b&gt;</h3>"
                                                    "2&nbsp;Speaker&nbsp;System(s), 1&nbsp;DSP&nbsp;Amp(s)"));
    // Of the two listener objects one counts as an audience area. The new preset has id 2 and the
    // summary shows 1 preset, so the preset that an empty scenario already has is not counted.
    QVERIFY(PersistentRig::runAll(db, {QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, "
                                                      "pos_x, pos_y, pos_z, colour) VALUES (1, 'Stalls', 2, 0, 0, 0, "
                                                      "0, '#fff'), (2, 'FOH', 0, 0, 0, 0, 0, '#fff');"),
                                       QStringLiteral("INSERT INTO preset (id, name, xml) VALUES (2, 'p', '');")}));
    QSignalSpy summary(manager.get(), &ScenarioDbManager::summaryChanged);
    manager->listenerObjectsModel()->reload();
    manager->presetsModel()->reload();
    // One signal for each of the two reloads.
    QCOMPARE(summary.count(), 2);
    QCOMPARE(manager->summaryHtml(), QStringLiteral("<h3>&lt;b&gt;Hall &amp; Co&lt;/b&gt;</h3>"
                                                    "2&nbsp;Speaker&nbsp;System(s), 1&nbsp;DSP&nbsp;Amp(s), "
                                                    "1&nbsp;Audience&nbsp;Area(s), 1&nbsp;Preset(s)"));
    // Resets the count so that the next check sees only the signal caused by renaming the
    // scenario.
    summary.clear();
    manager->scenario()->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
    QCOMPARE(summary.count(), 1);
}

void TestScenarioDbManager::userChangesIgnoreSpeakerGroups()
{
    const ManagerTestModels models;
    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    ScenarioDbManager::Handle manager =
        ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("user_work")));
    Pxl::DevicesModel *devices = manager->devicesModel();
    QSignalSpy userChanges(manager.get(), &ScenarioDbManager::userChange);
    // Adds a device through the model, as a user action would, instead of by plain SQL. The first
    // function inserts the row and returns its id, which addObject() passes on; the other two have
    // nothing to do here.
    const auto addDevice = [devices](int category) {
        return devices->addObject(
            [category](QSqlQuery &query) {
                query.prepare(QStringLiteral("INSERT INTO device (category, name) VALUES (?, 'new');"));
                query.addBindValue(category);
                // Throws if the insert fails, so a bad statement does not go on to return a
                // meaningless row id.
                Pxl::execQueryOrThrow(query);
                return query.lastInsertId().toInt();
            },
            [](Pxl::AbstractPersistentObject *) {}, [](int) {});
    };
    const int group = addDevice(Pxl::DeviceObject::SpeakerGroup);
    QVERIFY(group > 0);
    QCOMPARE(userChanges.count(), 0);
    // The row is looked up from the id each time, since ids and rows are different numbers.
    // Adding, renaming and removing a group must all stay silent.
    devices->deviceObjectAt(devices->rowOfId(group))->setValue(QStringLiteral("name"), QStringLiteral("renamed group"));
    QCOMPARE(userChanges.count(), 0);
    devices->deviceObjectAt(devices->rowOfId(group))->removeFromDb();
    QCOMPARE(userChanges.count(), 0);
    // The counterpart: an amplifier added in the same way does count, which shows that the silence
    // above comes from the category and not from a signal that is not connected.
    QVERIFY(addDevice(Pxl::DeviceObject::Amplifier) > 0);
    QCOMPARE(userChanges.count(), 1);
    manager->scenario()->setValue(QStringLiteral("temperature"), 25.0);
    QCOMPARE(userChanges.count(), 2);
}

void TestScenarioDbManager::transitionsNest()
{
    PersistentRig::Rig rig;
    QSignalSpy finished(rig.manager.get(), &ScenarioDbManager::transitionFinished);
    {
        const ScenarioDbManager::TransitionGuard outer(rig.manager.get());
        {
            // The inner guard raises the depth to 2. Its end brings it back to 1, which must not
            // yet announce the end; the signal comes once, when the outer guard takes the depth to
            // 0.
            const ScenarioDbManager::TransitionGuard inner(rig.manager.get());
            QCOMPARE(rig.manager->transitionDepth(), 2);
        }
        QCOMPARE(finished.count(), 0);
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.manager->transitionDepth(), 0);
}

void TestScenarioDbManager::definitionChecksWithoutLibraries()
{
    PersistentRig::Rig rig;
    const ScenarioDbManager::DeviceDefinitionCheck device = rig.manager->checkDeviceDefinitionFile(QStringLiteral("x"));
    QCOMPARE(device.state, ScenarioDbManager::NoLibraryInstalled);
    QVERIFY(!device.usedInScenario);
    QFuture<ScenarioDbManager::DsdVerifyResult> speaker = rig.manager->verifySpeakerDefinition(QStringLiteral("x"));
    // Without a library there is nothing to wait for, so the future must come back finished and
    // result() does not block.
    QVERIFY(speaker.isFinished());
    QCOMPARE(speaker.result().state, ScenarioDbManager::NoLibraryInstalled);
    QVERIFY(speaker.result().firstEntryId.isEmpty());
}

void TestScenarioDbManager::definitionChecksWithLibraries()
{
    const ManagerTestModels models;
    const QString path = fixture(17);
    // Both libraries are declared before the manager, which gets pointers to them, so they are
    // destroyed after it.
    ManagerFakeDspLibrary dsp;
    // State 3, a model identity and the "differs" mark are arbitrary test values; the test checks
    // that they arrive unchanged.
    dsp.answer = {3, QStringLiteral("4:6401:3"), true, {}};
    ManagerFakeSpeakerLibrary speakers;
    speakers.answer.state = 2;
    // Two entries, because the manager reports the id of the first: "LA12" and not "other".
    speakers.answer.entries = {{QStringLiteral("LA12"), {}, {}, {}, {}}, {QStringLiteral("other"), {}, {}, {}, {}}};
    speakers.answer.findings = {{7, QStringLiteral("a"), QStringLiteral("b")}};
    ScenarioDbManager::Handle manager = ScenarioDbManager::openReadOnly(path, nullptr, &dsp, &speakers);
    const ScenarioDbManager::DeviceDefinitionCheck device = manager->checkDeviceDefinitionFile(QStringLiteral("x"));
    QCOMPARE(device.state, 3);
    QCOMPARE(device.modelIdString, QStringLiteral("4:6401:3"));
    QVERIFY(device.differs);
    // No device of the scenario has that model identity text.
    QVERIFY(!device.usedInScenario);

    QFuture<ScenarioDbManager::DsdVerifyResult> verified = manager->verifySpeakerDefinition(QStringLiteral("x"));
    // Keeps processing events while it waits, so the check also holds if the manager finishes its
    // own future later than the library's.
    QTRY_VERIFY(verified.isFinished());
    QCOMPARE(verified.result().state, 2);
    QCOMPARE(verified.result().firstEntryId, QStringLiteral("LA12"));
    QCOMPARE(verified.result().findings.size(), 1);
    QCOMPARE(verified.result().findings.first().second, QStringLiteral("b"));

    speakers.fail = true;
    QFuture<ScenarioDbManager::DsdVerifyResult> failed = manager->verifySpeakerDefinition(QStringLiteral("x"));
    QTRY_VERIFY(failed.isFinished());
    // The library's exception must travel through the manager's future: it ends as cancelled, and
    // waiting for it throws the exception again.
    QVERIFY(failed.isCanceled());
    QVERIFY_EXCEPTION_THROWN(failed.waitForFinished(), Pxa::Exception);
}

void TestScenarioDbManager::excitationSpectraAreHandedIn()
{
    // A maker in the registry serves managers made without spectra only.
    Pxl::ScenarioModelRegistry::Makers makers = Pxl::ScenarioModelRegistry::makers();
    Pxl::Scenario::SpectrumList fromMaker;
    fromMaker.names = QStringList{QStringLiteral("maker")};
    makers.spectra = [fromMaker]() { return fromMaker; };
    const Pxl::ScenarioModelRegistry::Makers before = Pxl::ScenarioModelRegistry::setMakers(makers);

    Pxl::ScenarioConfiguration configuration(nullptr, m_folder.path(), m_folder.path());
    const QString savedPath = m_folder.filePath(QStringLiteral("spectra_saved"));
    {
        ScenarioDbManager::Handle manager =
            ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("spectra_maker")));
        // The configuration has no spectra yet, so the list must come from the maker.
        QCOMPARE(manager->scenario()->excitationSpectra().names, QStringList{QStringLiteral("maker")});
    }

    const auto spectra = std::make_shared<const Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder());
    // The maker stays installed from here on, so finding other names below shows that spectra from
    // the configuration take precedence over it.
    configuration.setExcitationSpectra(spectra);
    {
        ScenarioDbManager::Handle manager =
            ScenarioDbManager::openStateDatabase(configuration, m_folder.filePath(QStringLiteral("spectra_work")));
        QCOMPARE(manager->excitationSpectra(), spectra);
        const Pxl::Scenario::SpectrumList &offered = manager->scenario()->excitationSpectra();
        QCOMPARE(offered.names, spectra->names());
        QCOMPARE(int(offered.spectra.size()), 5);
        // Shared, not copied.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(offered.spectra[size_t(i)], spectra->spectrum(i));
        // The scenario stores an index into the list; the spectrum in use must be the shared one
        // at that index.
        QCOMPARE(manager->scenario()->excitationSpectrum(), spectra->spectrum(
                     manager->scenario()->value(QStringLiteral("excitation_spectrum")).toInt()));

        // A file opened read-only beside it offers the same.
        QVERIFY(manager->saveTo(savedPath));
        // Opened through the manager and without a configuration, so the spectra can reach the new
        // one only by way of the manager that opens it.
        ScenarioDbManager::Handle readOnly = manager->openReadOnly(savedPath);
        QCOMPARE(readOnly->loadState(), ScenarioDbManager::Ready);
        QCOMPARE(readOnly->scenario()->excitationSpectra().spectra[3], spectra->spectrum(3));
    }
    // The registry outlives this test, so the former makers are put back once the managers are
    // gone.
    Pxl::ScenarioModelRegistry::setMakers(before);
}

HALCYRA_TEST_MAIN(TestScenarioDbManager)
#include "tst_scenariodbmanager.moc"
