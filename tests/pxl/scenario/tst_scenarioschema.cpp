// The scenario database's layout, default rows, upgrade and file check, on
// files made from the fixture scripts; the sqlite3 shell reads the results.
#include "pxa/core/exception.h"
#include "pxa/tables/globaltables.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/scenarioschema.h"
#include "support/logcapture.h"
#include "support/scenariofiles.h"
#include "support/testmain.h"

#include "schematestdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace Pxl;
using SchemaTest::WorkingDb;

namespace {

// The columns of each listed table in the file, read with one run of the
// shell (a table that does not exist has none).
QMap<QString, QStringList> schemaShellColumnsOfTables(const QString &path, const QStringList &tables)
{
    QString script;
    for (const QString &table : tables)
        script += QStringLiteral("SELECT '== %1'; SELECT name FROM pragma_table_info('%1');\n").arg(table);
    QMap<QString, QStringList> columns;
    QString current;
    for (const QString &line : ScenarioFiles::shell(path, script).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("== "))) {
            current = line.mid(3);
            columns.insert(current, {});
        } else {
            columns[current].append(line);
        }
    }
    return columns;
}

// Every row of every listed table, over the listed columns, as the shell
// prints them.
QString schemaShellRows(const QString &path, const QMap<QString, QStringList> &columnsByTable)
{
    QString script;
    for (auto it = columnsByTable.cbegin(); it != columnsByTable.cend(); ++it)
        script += QStringLiteral("SELECT '== %1'; SELECT %2 FROM %1 ORDER BY 1, 2;\n")
                      .arg(it.key(), it.value().join(QStringLiteral(", ")));
    return ScenarioFiles::shell(path, script);
}

// The schema and the scenario row as the connection itself sees them.
QString schemaSnapshot(const QSqlDatabase &db)
{
    QString text;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name;"));
    while (query.next())
        text += query.value(0).toString() + '|' + query.value(1).toString() + '|' + query.value(2).toString() + '\n';
    query.exec(QStringLiteral("SELECT * FROM scenario;"));
    while (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            text += query.value(i).toString() + '|';
        text += '\n';
    }
    return text;
}

int schemaRowCount(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

class TestScenarioSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pragmasOfTheWorkingDatabase();
    void newFileHasTheLayoutOfTheCurrentVersion();
    void defaultRowsOfANewFile();
    void secondOpenAddsNothing();
    void defaultRowsAreAddedToAFileThatLacksThem();
    void missingBasicScenarioColumnIsRefused();
    void defaultRowFailuresThrow_data();
    void defaultRowFailuresThrow();

    void upgradeReachesTheCurrentLayout_data();
    void upgradeReachesTheCurrentLayout();
    void upgradeFillsAddedColumnsWithTheirDefaults();
    void failingUpgradeStepLeavesVersionAndSchema_data();
    void failingUpgradeStepLeavesVersionAndSchema();
    void failedCommitOfUpgradeRollsBack();
    void negativeVersionIsNotUpgraded();

    void columnSetsMatchTheFilesOfEveryVersion();
    void columnSetsMatchTheObjectsColumnLists();
    void hasColumns_data();
    void hasColumns();

    void checkFile_data();
    void checkFile();
    void checkFileOfClosedConnection();

    void foreignKeysCascadeAndSetNull();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScenarioSchema::init()
{
    QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/sqlite3")).isExecutable(),
             "/usr/bin/sqlite3 is missing (scripts/deps.sh installs it)");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestScenarioSchema::cleanup()
{
    m_dir.reset();
}

void TestScenarioSchema::pragmasOfTheWorkingDatabase()
{
    WorkingDb working(path("scenario"));
    ScenarioSchema::applyPragmas(working.db());
    QSqlQuery query(working.db());
    const QList<QPair<QString, QString>> expected{{"foreign_keys", "1"},
                                                  {"main.journal_mode", "wal"},
                                                  {"main.locking_mode", "exclusive"},
                                                  {"synchronous", "1"}};
    for (const auto &pragma : expected) {
        QVERIFY(query.exec(QStringLiteral("PRAGMA %1;").arg(pragma.first)));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), pragma.second);
    }
}

void TestScenarioSchema::newFileHasTheLayoutOfTheCurrentVersion()
{
    {
        WorkingDb working(path("scenario"));
        working.openLikeWorking();
    }
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFileWithShell(path("v17"), 17, &error), qPrintable(error));
    const QString expected = ScenarioFiles::tableLayout(path("v17"));
    QVERIFY(expected.contains("is_computed|INTEGER_NOT_NULL|0|1|0"));
    QCOMPARE(ScenarioFiles::tableLayout(path("scenario")), expected);

    const QString tables = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;");
    QCOMPARE(ScenarioFiles::shell(path("scenario"), tables), ScenarioFiles::shell(path("v17"), tables));
}

void TestScenarioSchema::defaultRowsOfANewFile()
{
    {
        WorkingDb working(path("scenario"));
        working.openLikeWorking();
    }
    const QString file = path("scenario");
    QCOMPARE(ScenarioFiles::shell(file, "SELECT * FROM scenario;"),
             QStringLiteral("1|17|My System Setup||20.0|50.0|4|2.45|0|60.0|110.0|70.0|120.0|60.0|0|4\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT typeof(excitation_spectrum) FROM scenario;"), QStringLiteral("text\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT * FROM device;"), QStringLiteral("1|2|Virtual Matrix|\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT id, name, typeof(xml), CAST(xml AS TEXT), device_spec_id FROM preset;"),
             QStringLiteral("1|Virtual Matrix Preset|blob|") + QString::fromUtf8(SchemaTest::vmPresetXml())
                 + QStringLiteral("|\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT * FROM auto_eq;"),
             QStringLiteral("1|Main System||2|100.0|4|2|20000.0|4|0.0|10.0|20.0|#12ab34\n"));
    const QStringList emptyTables{"dsp",           "line_array_component",      "listener_object",
                                  "routing",       "auto_eq_biquad",            "device_loudspeaker_system",
                                  "device_group_devices", "preset_device_spec"};
    for (const QString &table : emptyTables) {
        QCOMPARE(ScenarioFiles::shell(file, QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)),
                 QStringLiteral("0\n"));
    }
}

void TestScenarioSchema::secondOpenAddsNothing()
{
    {
        WorkingDb working(path("scenario"));
        working.openLikeWorking();
        // A scenario the user edited: defaults must not come back.
        QSqlQuery query(working.db());
        QVERIFY(query.exec("UPDATE scenario SET name = 'Hall', temperature = 25.0;"));
        QVERIFY(query.exec("UPDATE auto_eq SET name = 'Renamed';"));
        QVERIFY(query.exec("UPDATE preset SET xml = 'edited' WHERE id = 1;"));
    }
    const QString before = ScenarioFiles::shell(path("scenario"), ".dump");
    {
        WorkingDb working(path("scenario"));
        working.openLikeWorking();
    }
    QCOMPARE(ScenarioFiles::shell(path("scenario"), ".dump"), before);
}

void TestScenarioSchema::defaultRowsAreAddedToAFileThatLacksThem()
{
    // A version-17 file whose virtual matrix rows and auto-EQs are gone: the
    // open puts them back; its scenario row stays as it is.
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), 17,
                                             {"DELETE FROM device_loudspeaker_system;", "DELETE FROM auto_eq_biquad;",
                                              "DELETE FROM auto_eq;", "DELETE FROM routing;",
                                              "DELETE FROM device_group_devices;", "DELETE FROM device WHERE id = 1;",
                                              "DELETE FROM preset WHERE id = 1;"},
                                             &error),
             qPrintable(error));
    {
        WorkingDb working(path("scenario"));
        working.openLikeWorking();
    }
    const QString file = path("scenario");
    QCOMPARE(ScenarioFiles::shell(file, "SELECT id, category, name FROM device ORDER BY id;"),
             QStringLiteral("1|2|Virtual Matrix\n2|0|Amplifier A\n3|1|Left Array\n4|3|Arrays\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT id, name FROM preset ORDER BY id;"),
             QStringLiteral("1|Virtual Matrix Preset\n2|Fixture Preset\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT name, listener_object_id IS NULL, colour FROM auto_eq;"),
             QStringLiteral("Main System|1|#12ab34\n"));
    QCOMPARE(ScenarioFiles::shell(file, "SELECT name, temperature FROM scenario;"),
             QStringLiteral("Fixture v17|18.5\n"));
}

void TestScenarioSchema::missingBasicScenarioColumnIsRefused()
{
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), 17,
                                             {ScenarioFiles::dropColumn("scenario", "listener_colour_index")}, &error),
             qPrintable(error));
    WorkingDb working(path("scenario"));
    ScenarioSchema::applyPragmas(working.db());
    QString message;
    try {
        ScenarioSchema::createTables(working.db());
    } catch (const ScenarioDataInconsistency &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Found inconsistent project data: scenario table misses basic column"));
}

void TestScenarioSchema::defaultRowFailuresThrow_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("createFirst"); // createTables before ensureDefaultRows
    QTest::addColumn<QString>("expected");  // the exception's message begins so

    QTest::newRow("scenario row refused")
        << QStringList{"CREATE TABLE scenario (id INTEGER PRIMARY KEY, file_version INTEGER NOT NULL, "
                       "name TEXT NOT NULL, description TEXT, temperature REAL NOT NULL, "
                       "coherent_threshold REAL NOT NULL, excitation_spectrum TEXT NOT NULL, "
                       "system_input_voltage REAL NOT NULL, listener_colour_index INTEGER NOT NULL, "
                       "venue TEXT NOT NULL);"}
        << true << "DB transaction failed: INSERT INTO scenario(id,file_version,name,description,temperature,";
    QTest::newRow("device of another layout")
        << QStringList{"CREATE TABLE device (id INTEGER PRIMARY KEY, category INTEGER NOT NULL, name TEXT NOT NULL, "
                       "dsp_id INTEGER, colour TEXT);"}
        << true << "DB transaction failed: INSERT OR IGNORE INTO device VALUES (?, ?, 'Virtual Matrix', NULL);";
    QTest::newRow("no preset table")
        << QStringList{"CREATE TABLE device (id INTEGER PRIMARY KEY, category INTEGER NOT NULL, name TEXT NOT NULL, "
                       "dsp_id INTEGER);"}
        << false << "DB transaction failed: INSERT OR IGNORE INTO preset VALUES (?, 'Virtual Matrix Preset', ?, NULL);";
    QTest::newRow("auto_eq not countable")
        << QStringList{"CREATE TABLE device (id INTEGER PRIMARY KEY, category INTEGER NOT NULL, name TEXT NOT NULL, "
                       "dsp_id INTEGER);",
                       "CREATE TABLE preset (id INTEGER PRIMARY KEY, name TEXT NOT NULL, xml TEXT NOT NULL, "
                       "device_spec_id INTEGER);"}
        << false << "DB query failed: ";
}

void TestScenarioSchema::defaultRowFailuresThrow()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, createFirst);
    QFETCH(QString, expected);
    WorkingDb working(path("scenario"));
    QSqlQuery query(working.db());
    for (const QString &statement : setup)
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    QString message;
    try {
        if (createFirst)
            ScenarioSchema::createTables(working.db());
        ScenarioSchema::ensureDefaultRows(working.db(), SchemaTest::vmPresetXml(), SchemaTest::mainColour());
    } catch (const Pxa::Exception &e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(expected), qPrintable(message));
}

void TestScenarioSchema::upgradeReachesTheCurrentLayout_data()
{
    QTest::addColumn<int>("version");
    for (int version = 0; version <= 17; ++version)
        QTest::addRow("v%d", version) << version;
}

void TestScenarioSchema::upgradeReachesTheCurrentLayout()
{
    QFETCH(int, version);
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), version, {}, &error), qPrintable(error));
    QVERIFY2(ScenarioFiles::makeScenarioFileWithShell(path("v17"), 17, &error), qPrintable(error));

    // The rows of the file, over the columns it has, before the upgrade.
    QMap<QString, QStringList> oldColumns;
    const QMap<QString, QStringList> shellColumns =
        schemaShellColumnsOfTables(path("scenario"), ScenarioFiles::currentTables());
    for (auto it = shellColumns.cbegin(); it != shellColumns.cend(); ++it) {
        if (!it.value().isEmpty())
            oldColumns.insert(it.key(), it.value());
    }
    const QString oldRows = schemaShellRows(path("scenario"), oldColumns);

    {
        LogCapture log;
        WorkingDb working(path("scenario"));
        working.openLikeWorking();
        QCOMPARE(working.scenario().value("file_version").toInt(), 17);
        if (version < 17) {
            QVERIFY(log.lines().contains(
                QStringLiteral("debug: Migrating scenario FileVersion %1 to 17 ...").arg(version)));
        }
    }
    QCOMPARE(ScenarioFiles::tableLayout(path("scenario")), ScenarioFiles::tableLayout(path("v17")));
    QCOMPARE(ScenarioFiles::shell(path("scenario"), "SELECT file_version FROM scenario;"), QStringLiteral("17\n"));
    QCOMPARE(ScenarioFiles::shell(path("scenario"), "SELECT name FROM sqlite_master WHERE name = 'auto_eq_speakers';"),
             QString());
    // Nothing the file held is lost, apart from the version number.
    QString expectedRows = oldRows;
    expectedRows.replace(QRegularExpression(QStringLiteral("\\n1\\|%1\\|Fixture v%1\\|").arg(version)),
                         QStringLiteral("\n1|17|Fixture v%1|").arg(version));
    QCOMPARE(schemaShellRows(path("scenario"), oldColumns), expectedRows);
}

void TestScenarioSchema::upgradeFillsAddedColumnsWithTheirDefaults()
{
    // Version 0: every added column of existing rows takes its default.
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("v0"), 0, {}, &error), qPrintable(error));
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("v13"), 13, {}, &error), qPrintable(error));
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("v12"), 12, {}, &error), qPrintable(error));
    for (const QString &name : QStringList{"v0", "v12", "v13"}) {
        WorkingDb working(path(name), name);
        working.openLikeWorking();
    }
    const QString v0 = path("v0");
    QCOMPARE(ScenarioFiles::shell(v0, "SELECT model_id, vendor_id, user_preset IS NULL, master_gain, user_input, "
                                      "filter_state IS NULL, local_preset_id IS NULL FROM dsp ORDER BY id;"),
             QStringLiteral("65535|255|1|0.0|1|1|1\n65535|255|1|0.0|1|1|1\n"));
    QCOMPARE(ScenarioFiles::shell(v0, "SELECT is_mute, auto_eq_id IS NULL, is_solo FROM device_loudspeaker_system;"),
             QStringLiteral("0|1|0\n"));
    QCOMPARE(ScenarioFiles::shell(v0, "SELECT colour FROM auto_eq ORDER BY id;"), QStringLiteral("#ffffff\n#ffffff\n"));
    QCOMPARE(ScenarioFiles::shell(v0, "SELECT is_computed FROM listener_object ORDER BY id;"),
             QStringLiteral("1\n1\n"));
    QCOMPARE(ScenarioFiles::shell(v0, "SELECT device_spec_id IS NULL FROM preset ORDER BY id;"),
             QStringLiteral("1\n1\n"));
    QCOMPARE(ScenarioFiles::shell(v0, "SELECT spectrum_splrange_lo, spectrum_splrange_hi, mapping_splrange_lo, "
                                      "mapping_splrange_hi, humidity, air_absorption, file_vendor_id FROM scenario;"),
             QStringLiteral("60.0|110.0|70.0|120.0|60.0|0|4\n"));
    // Version 12 kept its SPL ranges and gained the last three columns.
    QCOMPARE(ScenarioFiles::shell(path("v12"), "SELECT spectrum_splrange_lo, humidity, air_absorption, file_vendor_id "
                                               "FROM scenario;"),
             QStringLiteral("55.0|60.0|0|4\n"));
    QCOMPARE(ScenarioFiles::shell(path("v13"), "SELECT humidity, air_absorption, file_vendor_id FROM scenario;"),
             QStringLiteral("40.0|1|4\n"));
}

void TestScenarioSchema::failingUpgradeStepLeavesVersionAndSchema_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("edit");
    // A column that the step adds exists already, so its ALTER TABLE fails.
    QTest::newRow("v4: auto_eq_id") << 4
                                    << "ALTER TABLE device_loudspeaker_system ADD COLUMN auto_eq_id INTEGER;";
    QTest::newRow("v7: is_computed") << 7 << "ALTER TABLE listener_object ADD COLUMN is_computed INTEGER;";
    QTest::newRow("v11: local_preset_id") << 11 << "ALTER TABLE dsp ADD COLUMN local_preset_id INTEGER;";
    QTest::newRow("v12: humidity") << 12 << "ALTER TABLE scenario ADD COLUMN humidity REAL;";
    QTest::newRow("v12: air_absorption") << 12 << "ALTER TABLE scenario ADD COLUMN air_absorption INTEGER;";
    QTest::newRow("v16: file_vendor_id") << 16 << "ALTER TABLE scenario ADD COLUMN file_vendor_id INTEGER;";
}

void TestScenarioSchema::failingUpgradeStepLeavesVersionAndSchema()
{
    QFETCH(int, version);
    QFETCH(QString, edit);
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), version, {edit}, &error), qPrintable(error));
    {
        WorkingDb working(path("scenario"));
        ScenarioSchema::applyPragmas(working.db());
        ScenarioSchema::createTables(working.db());
        const QString before = schemaSnapshot(working.db());
        QCOMPARE(working.scenario().value("file_version").toInt(), version);

        QString message;
        try {
            ScenarioSchema::migrate(working.db(), working.scenario());
        } catch (const Pxa::DbTransactionFailed &e) {
            message = e.message();
        }
        QVERIFY2(message.contains("duplicate column name"), qPrintable(message));
        QCOMPARE(schemaSnapshot(working.db()), before);
        QCOMPARE(working.scenario().value("file_version").toInt(), version);
        // No transaction is left open: the next one begins and commits.
        QVERIFY(working.db().transaction());
        QVERIFY(working.db().commit());
    }
    QCOMPARE(ScenarioFiles::shell(path("scenario"), "SELECT file_version FROM scenario;"),
             QString::number(version) + '\n');
}

void TestScenarioSchema::failedCommitOfUpgradeRollsBack()
{
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), 12, {}, &error), qPrintable(error));
    {
        WorkingDb working(path("scenario"));
        ScenarioSchema::applyPragmas(working.db());
        ScenarioSchema::createTables(working.db());
        const QString before = schemaSnapshot(working.db());
        // When the upgrade announces the new version, a routing row to a
        // device that does not exist is written with its key check deferred
        // to the commit, which then fails.
        QSqlDatabase db = working.db();
        connect(&working.scenario(), &Scenario::somethingChanged, this, [db] {
            QSqlQuery query(db);
            query.exec("PRAGMA defer_foreign_keys=ON;");
            query.exec("INSERT INTO routing VALUES (50, 1, 'out1', 99, 'in1', 0);");
        });
        LogCapture log;
        QString message;
        try {
            ScenarioSchema::migrate(working.db(), working.scenario());
        } catch (const Pxa::DbTransactionFailed &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("DB transaction failed: Scenario upgrade: commit failed: FOREIGN KEY "
                                         "constraint failed Unable to commit transaction"));
        QCOMPARE(log.lines().last(), QStringLiteral("critical: Scenario upgrade failed: FOREIGN KEY constraint failed "
                                                    "Unable to commit transaction"));
        QCOMPARE(schemaSnapshot(working.db()), before);
        QCOMPARE(working.scenario().value("file_version").toInt(), 12);
        QCOMPARE(schemaRowCount(working.db(), "routing"), 2);
        QVERIFY(working.db().transaction());
        QVERIFY(working.db().commit());
    }
    QCOMPARE(ScenarioFiles::shell(path("scenario"), "SELECT file_version FROM scenario;"), QStringLiteral("12\n"));
}

void TestScenarioSchema::negativeVersionIsNotUpgraded()
{
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), 5, {"UPDATE scenario SET file_version = -1;"}, &error),
             qPrintable(error));
    WorkingDb working(path("scenario"));
    ScenarioSchema::applyPragmas(working.db());
    ScenarioSchema::createTables(working.db());
    const QString before = schemaSnapshot(working.db());
    LogCapture log;
    ScenarioSchema::migrate(working.db(), working.scenario());
    QCOMPARE(log.lines(), QStringList{"warning: Can't migrate scenrio from fileVersion -1"});
    QCOMPARE(schemaSnapshot(working.db()), before);
}

void TestScenarioSchema::columnSetsMatchTheFilesOfEveryVersion()
{
    // The fixture of each version has exactly the column sets of that
    // version, in table order, and only the tables that exist at it.
    for (int version = 0; version <= 17; ++version) {
        QString error;
        const QString file = path(QStringLiteral("v%1").arg(version));
        QVERIFY2(ScenarioFiles::makeScenarioFileWithShell(file, version, &error), qPrintable(error));
        const QMap<QString, QStringList> shellColumns =
            schemaShellColumnsOfTables(file, ScenarioSchema::tableNames());
        for (const QString &table : ScenarioSchema::tableNames()) {
            const QStringList expected = shellColumns.value(table);
            QVERIFY2(ScenarioSchema::columnsForVersion(table, version) == expected,
                     qPrintable(QStringLiteral("%1 of version %2: %3")
                                    .arg(table)
                                    .arg(version)
                                    .arg(expected.join(","))));
            QCOMPARE(ScenarioSchema::firstFileVersionOf(table) <= version, !expected.isEmpty());
        }
    }
    QCOMPARE(ScenarioSchema::tableNames(), ScenarioFiles::currentTables());
    QCOMPARE(ScenarioSchema::columnsForVersion("auto_eq_speakers", 0), QStringList());
    QCOMPARE(ScenarioSchema::firstFileVersionOf("sqlite_master"), -1);
}

void TestScenarioSchema::columnSetsMatchTheObjectsColumnLists()
{
    // The persistent objects read their rows with the global column lists;
    // for the tables with versioned columns both must name the same set.
    const QStringList versioned{"auto_eq", "dsp", "listener_object", "device_loudspeaker_system", "preset"};
    for (const QString &table : versioned) {
        for (int version = 0; version <= 17; ++version) {
            QStringList schema = ScenarioSchema::columnsForVersion(table, version);
            QStringList objects = Pxa::scenarioColumnLists().value(table).columnsFor(version);
            schema.sort();
            objects.sort();
            QVERIFY2(schema == objects, qPrintable(QStringLiteral("%1 at version %2").arg(table).arg(version)));
        }
    }
}

void TestScenarioSchema::hasColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("all present, more in the table") << "scenario" << QStringList{"name", "id"} << true << QStringList();
    QTest::newRow("none asked") << "dsp" << QStringList() << true << QStringList();
    QTest::newRow("one missing") << "scenario" << QStringList{"id", "humidity"} << false
                                 << QStringList{"debug: Missing columns in scenario : (humidity)"};
    QTest::newRow("two missing, one twice") << "scenario" << QStringList{"humidity", "name", "name", "air_absorption"}
                                            << false
                                            << QStringList{"debug: Missing columns in scenario : (humidity, name, "
                                                           "air_absorption)"};
    QTest::newRow("table missing") << "auto_eq_biquad" << QStringList{"id"} << false
                                   << QStringList{"debug: Missing columns in auto_eq_biquad : (id)"};
    QTest::newRow("not a table of the scenario")
        << "scenario); DROP TABLE dsp; --" << QStringList{"id"} << false
        << QStringList{"warning: refused to check the columns of \"scenario); DROP TABLE dsp; --\" : not a table of "
                       "the scenario"};
}

void TestScenarioSchema::hasColumns()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(bool, expected);
    QFETCH(QStringList, log);
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("scenario"), 12, {}, &error), qPrintable(error));
    WorkingDb working(path("scenario"));
    QSqlQuery query(working.db());
    LogCapture capture;
    QCOMPARE(ScenarioSchema::hasColumns(query, table, columns), expected);
    QCOMPARE(capture.lines(), log);
    QCOMPARE(schemaRowCount(working.db(), "dsp"), 2);
}

void TestScenarioSchema::checkFile_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("log");

    for (int version = 0; version <= 17; ++version)
        QTest::addRow("v%d", version) << version << QStringList()
                                      << int(version < 5 ? FileState::Legacy : FileState::Ok) << QString();
    QTest::newRow("v18 too new") << 18 << QStringList() << int(FileState::TooNew)
                                 << "debug: Unsupported file version (too new) 18";
    QTest::newRow("version -1") << 5 << QStringList{"UPDATE scenario SET file_version = -1;"}
                                << int(FileState::Unreadable)
                                << "debug: Unsupported file version (negative) -1";
    QTest::newRow("no loudspeaker system table")
        << 17 << QStringList{ScenarioFiles::dropTable("device_loudspeaker_system")} << int(FileState::Unreadable)
        << "debug: Missing tables: (device_loudspeaker_system)";
    QTest::newRow("no scenario and dsp tables")
        << 3 << QStringList{ScenarioFiles::dropTable("scenario"), ScenarioFiles::dropTable("dsp")}
        << int(FileState::Unreadable)
        << "debug: Missing tables: (scenario, dsp)";
    QTest::newRow("v9 without humidity") << 9 << QStringList() << int(FileState::Ok) << QString();
    QTest::newRow("v13 without humidity") << 13 << QStringList{ScenarioFiles::dropColumn("scenario", "humidity")}
                                          << int(FileState::Inconsistent)
                                          << "debug: Missing columns in scenario : (humidity)";
    QTest::newRow("v17 without file_vendor_id")
        << 17 << QStringList{ScenarioFiles::dropColumn("scenario", "file_vendor_id")} << int(FileState::Inconsistent)
        << "debug: Missing columns in scenario : (file_vendor_id)";
    QTest::newRow("v16 without file_vendor_id is as written") << 16 << QStringList() << int(FileState::Ok) << QString();
    QTest::newRow("v9 without is_solo")
        << 9 << QStringList{ScenarioFiles::dropColumn("device_loudspeaker_system", "is_solo")}
        << int(FileState::Inconsistent) << "debug: Missing columns in device_loudspeaker_system : (is_solo)";
    QTest::newRow("v7 without filter_state") << 7 << QStringList{ScenarioFiles::dropColumn("dsp", "filter_state")}
                                             << int(FileState::Inconsistent)
                                             << "debug: Missing columns in dsp : (filter_state)";
    QTest::newRow("v3 without colour, legacy") << 3 << QStringList{ScenarioFiles::dropColumn("auto_eq", "colour")}
                                               << int(FileState::Inconsistent)
                                               << "debug: Missing columns in auto_eq : (colour)";
    // Only the first table that fails is reported.
    QTest::newRow("two tables fail") << 9
                                     << QStringList{ScenarioFiles::dropColumn("dsp", "user_input"),
                                                    ScenarioFiles::dropColumn("auto_eq", "colour")}
                                     << int(FileState::Inconsistent) << "debug: Missing columns in dsp : (user_input)";
    // Tables that later versions added are not required.
    QTest::newRow("v17 without optional tables")
        << 17
        << QStringList{ScenarioFiles::dropTable("listener_object_average"), ScenarioFiles::dropTable("auto_eq_biquad"),
                       ScenarioFiles::dropTable("device_group_devices"),
                       ScenarioFiles::dropTable("preset_device_spec_component")}
        << int(FileState::Ok) << QString();
    // Without a scenario row the file counts as version 0.
    QTest::newRow("empty scenario table") << 17 << QStringList{"DELETE FROM scenario;"} << int(FileState::Legacy)
                                          << QString();
    QTest::newRow("empty scenario table, v0 column missing")
        << 17 << QStringList{"DELETE FROM scenario;", ScenarioFiles::dropColumn("device_loudspeaker_system", "gain")}
        << int(FileState::Inconsistent) << "debug: Missing columns in device_loudspeaker_system : (gain)";
    // The version is an integer value read as 64 bits; anything else no
    // version of the program can read.
    QTest::newRow("non-numeric version") << 12 << QStringList{"UPDATE scenario SET file_version = 'twelve';"}
                                         << int(FileState::Unreadable)
                                         << "debug: Unsupported file version (not an integer) twelve";
    QTest::newRow("number with a tail") << 17 << QStringList{"UPDATE scenario SET file_version = '18abc';"}
                                        << int(FileState::Unreadable)
                                        << "debug: Unsupported file version (not an integer) 18abc";
    QTest::newRow("fraction") << 17 << QStringList{"UPDATE scenario SET file_version = 17.5;"}
                              << int(FileState::Unreadable)
                              << "debug: Unsupported file version (not an integer) 17.5";
    QTest::newRow("2^32 + 17") << 17 << QStringList{"UPDATE scenario SET file_version = 4294967313;"}
                               << int(FileState::TooNew)
                               << "debug: Unsupported file version (too new) 2147483647";
    QTest::newRow("-2^32 + 17") << 17 << QStringList{"UPDATE scenario SET file_version = -4294967279;"}
                                << int(FileState::Unreadable)
                                << "debug: Unsupported file version (negative) -2147483648";
    QTest::newRow("listener with NULL is_computed")
        << 17 << QStringList{"UPDATE listener_object SET is_computed = NULL;"} << int(FileState::Ok) << QString();
}

void TestScenarioSchema::checkFile()
{
    QFETCH(int, version);
    QFETCH(QStringList, edits);
    QFETCH(int, expected);
    QFETCH(QString, log);
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path("file"), version, edits, &error), qPrintable(error));

    // Judged on a read-only connection, as files the user opens are.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(path("file"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QVERIFY(db.open());
    FileState state;
    {
        LogCapture capture;
        state = ScenarioSchema::checkFile(db);
        QCOMPARE(capture.lines(), log.isEmpty() ? QStringList() : QStringList{log});
    }
    QCOMPARE(int(state), expected);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void TestScenarioSchema::checkFileOfClosedConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed"));
        db.setDatabaseName(path("none"));
        QCOMPARE(int(ScenarioSchema::checkFile(db)), int(FileState::NotOpen));
        QCOMPARE(int(ScenarioSchema::checkFile(QSqlDatabase())), int(FileState::NotOpen));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("closed"));

    // Files that are no database at all, or an empty one.
    QFile garbage(path("garbage"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QFile empty(path("empty"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const QString &name : QStringList{"garbage", "empty"}) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path(name));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            LogCapture capture;
            QCOMPARE(int(ScenarioSchema::checkFile(db)), int(FileState::Unreadable));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

void TestScenarioSchema::foreignKeysCascadeAndSetNull()
{
    WorkingDb working(path("scenario"));
    working.openLikeWorking();
    QSqlQuery query(working.db());
    for (const char *statement :
         {"INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
          "VALUES (1, 'FOH', 0, 0, 1, 2, 3, '#ff0000'), (2, 'Desk', 0, 0, 4, 5, 6, '#00ff00'), "
          "(3, 'Average', 2, 0, 0, 0, 0, '#0000ff');",
          "INSERT INTO listener_object_average VALUES (3, 1, 1.0), (3, 2, 0.5);",
          "UPDATE auto_eq SET listener_object_id = 1;"})
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    QVERIFY(query.exec("DELETE FROM listener_object WHERE id = 1;"));
    QVERIFY(query.exec("SELECT average_id, member_id FROM listener_object_average;"));
    QVERIFY(query.next());
    QCOMPARE(query.value(1).toInt(), 2);
    QVERIFY(!query.next());
    QVERIFY(query.exec("SELECT listener_object_id FROM auto_eq;"));
    QVERIFY(query.next());
    QVERIFY(query.value(0).isNull());

    // Keys without an action refuse the delete.
    QVERIFY(!query.exec("DELETE FROM listener_object WHERE id = 3;"));
    QVERIFY(!query.exec("INSERT INTO routing VALUES (1, 1, 'out1', 99, 'in1', 0);"));
    QCOMPARE(schemaRowCount(working.db(), "routing"), 0);
}

HALCYRA_TEST_MAIN(TestScenarioSchema)
#include "tst_scenarioschema.moc"
