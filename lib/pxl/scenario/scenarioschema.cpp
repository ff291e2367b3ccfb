#include "pxl/scenario/scenarioschema.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/db/sqlhelpers.h"
#include "pxl/scenario/autoeqrow.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariorow.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <limits>

namespace Pxl {
namespace ScenarioSchema {

namespace {

struct ScenarioSchemaColumn
{
    const char *name;
    int since; // first file version that has the column
};

struct ScenarioSchemaTable
{
    const char *name;
    int since; // first file version that has the table
    QVector<ScenarioSchemaColumn> columns;
};

// The tables in creation order with their columns in table order.
const QVector<ScenarioSchemaTable> &scenarioSchemaTables()
{
    static const QVector<ScenarioSchemaTable> tables{
        {"preset_device_spec",
         12,
         {{"id", 0},
          {"category", 0},
          {"vendor_id", 0},
          {"device_type_id", 0},
          {"model_id", 0},
          {"system_type", 0},
          {"cluster_setup", 0}}},
        {"preset_device_spec_component",
         12,
         {{"id", 0}, {"device_spec_id", 0}, {"component_type", 0}, {"mount_angle", 0}}},
        {"preset", 0, {{"id", 0}, {"name", 0}, {"xml", 0}, {"device_spec_id", 12}}},
        {"dsp",
         0,
         {{"id", 0},
          {"device_type_id", 0},
          {"active_preset_id", 0},
          {"unique_id", 0},
          {"model_id", 2},
          {"vendor_id", 2},
          {"user_preset", 2},
          {"master_gain", 4},
          {"user_input", 4},
          {"filter_state", 7},
          {"local_preset_id", 12}}},
        {"device", 0, {{"id", 0}, {"category", 0}, {"name", 0}, {"dsp_id", 0}}},
        {"line_array_component",
         0,
         {{"id", 0}, {"device_id", 0}, {"component_type", 0}, {"mount_angle", 0}, {"gain", 0}, {"filter_setting", 0}}},
        {"listener_object",
         0,
         {{"id", 0},
          {"name", 0},
          {"object_type", 0},
          {"dir_phi", 0},
          {"pos_x", 0},
          {"pos_y", 0},
          {"pos_z", 0},
          {"colour", 0},
          {"is_computed", 8}}},
        {"listener_object_geometry",
         0,
         {{"listener_object_id", 0}, {"vertex_no", 0}, {"pos_x", 0}, {"pos_y", 0}, {"pos_z", 0}}},
        {"listener_object_average", 16, {{"average_id", 0}, {"member_id", 0}, {"weight", 0}}},
        {"routing",
         0,
         {{"id", 0},
          {"out_device_id", 0},
          {"out_port_id", 0},
          {"in_device_id", 0},
          {"in_port_id", 0},
          {"connection_type", 0}}},
        {"auto_eq",
         0,
         {{"id", 0},
          {"name", 0},
          {"listener_object_id", 0},
          {"low_cut_off_filter_char", 0},
          {"low_cut_off_freq", 0},
          {"low_cut_off_order", 0},
          {"high_cut_off_filter_char", 0},
          {"high_cut_off_freq", 0},
          {"high_cut_off_order", 0},
          {"slope_db_octave", 0},
          {"log_smooth_bw_oct_fraction", 0},
          {"max_boost_db", 0},
          {"colour", 3}}},
        {"auto_eq_biquad",
         14,
         {{"id", 0}, {"auto_eq_id", 0}, {"freq", 0}, {"type", 0}, {"q", 0}, {"gain", 0}, {"is_active", 0}}},
        {"device_loudspeaker_system",
         0,
         {{"device_id", 0},
          {"system_type", 0},
          {"pos_x", 0},
          {"pos_y", 0},
          {"pos_z", 0},
          {"dir_phi", 0},
          {"gain", 0},
          {"is_manual_pinpoint", 0},
          {"pinpoint", 0},
          {"cluster_setup", 0},
          {"is_mute", 1},
          {"auto_eq_id", 5},
          {"is_solo", 9}}},
        {"scenario",
         0,
         {{"id", 0},
          {"file_version", 0},
          {"name", 0},
          {"description", 0},
          {"temperature", 0},
          {"coherent_threshold", 0},
          {"excitation_spectrum", 0},
          {"system_input_voltage", 0},
          {"listener_colour_index", 0},
          {"spectrum_splrange_lo", 10},
          {"spectrum_splrange_hi", 10},
          {"mapping_splrange_lo", 10},
          {"mapping_splrange_hi", 10},
          {"humidity", 13},
          {"air_absorption", 13},
          {"file_vendor_id", 17}}},
        {"device_group_devices", 11, {{"group_id", 0}, {"member_id", 0}}},
    };
    return tables;
}

const ScenarioSchemaTable *scenarioSchemaTable(const QString &name)
{
    for (const ScenarioSchemaTable &table : scenarioSchemaTables()) {
        if (name == QLatin1String(table.name))
            return &table;
    }
    return nullptr;
}

// The vendor id of every file this program writes.
constexpr int scenarioFileVendorId = 4;

// The CREATE statements and the DROP of the old auto-EQ speaker table, in
// order; every table the same as scenarioSchemaTables() lists.
QStringList scenarioCreateStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS preset_device_spec (id INTEGER PRIMARY KEY, "
                       "category INTEGER NOT NULL, vendor_id INTEGER NOT NULL, device_type_id INTEGER NOT NULL, "
                       "model_id INTEGER NOT NULL, system_type TEXT, cluster_setup TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS preset_device_spec_component (id INTEGER PRIMARY KEY, "
                       "device_spec_id INTEGER NOT NULL, component_type TEXT NOT NULL, mount_angle REAL, "
                       "FOREIGN KEY(device_spec_id) REFERENCES preset_device_spec(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS preset (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "xml TEXT NOT NULL, device_spec_id INTEGER, "
                       "FOREIGN KEY(device_spec_id) REFERENCES preset_device_spec(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS dsp (id INTEGER PRIMARY KEY, device_type_id INTEGER NOT NULL, "
                       "active_preset_id INTEGER, unique_id INTEGER UNIQUE, "
                       "model_id INTEGER NOT NULL DEFAULT 0xffff, vendor_id INTEGER NOT NULL DEFAULT 0xff, "
                       "user_preset TEXT, master_gain REAL NOT NULL DEFAULT 0, "
                       "user_input INTEGER NOT NULL DEFAULT 1, filter_state INTEGER, local_preset_id INTEGER, "
                       "FOREIGN KEY(local_preset_id) REFERENCES preset(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS device (id INTEGER PRIMARY KEY, category INTEGER NOT NULL, "
                       "name TEXT NOT NULL, dsp_id INTEGER, FOREIGN KEY(dsp_id) REFERENCES dsp (id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS line_array_component (id INTEGER PRIMARY KEY, "
                       "device_id INTEGER NOT NULL, component_type TEXT NOT NULL, mount_angle REAL, gain REAL, "
                       "filter_setting INTEGER, FOREIGN KEY(device_id) REFERENCES device(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS listener_object (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "object_type INTEGER NOT NULL, dir_phi REAL NOT NULL, pos_x REAL NOT NULL, "
                       "pos_y REAL NOT NULL, pos_z REAL NOT NULL, colour TEXT NOT NULL, "
                       "is_computed INTEGER_NOT_NULL DEFAULT 1);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS listener_object_geometry (listener_object_id INTEGER NOT NULL, "
                       "vertex_no INTEGER NOT NULL, pos_x REAL NOT NULL, pos_y REAL NOT NULL, pos_z REAL NOT NULL, "
                       "PRIMARY KEY(listener_object_id, vertex_no), "
                       "FOREIGN KEY(listener_object_id) REFERENCES listener_object(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS listener_object_average (average_id INTEGER NOT NULL, "
                       "member_id INTEGER NOT NULL, weight REAL NOT NULL, PRIMARY KEY(average_id, member_id), "
                       "FOREIGN KEY(average_id) REFERENCES listener_object(id), "
                       "FOREIGN KEY(member_id) REFERENCES listener_object(id) ON DELETE CASCADE);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS routing (id INTEGER PRIMARY KEY, out_device_id INTEGER NOT NULL, "
                       "out_port_id TEXT NOT NULL, in_device_id INTEGER NOT NULL, in_port_id TEXT NOT NULL, "
                       "connection_type INTEGER NOT NULL, FOREIGN KEY(out_device_id) REFERENCES device(id), "
                       "FOREIGN KEY(in_device_id) REFERENCES device(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS auto_eq (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "listener_object_id INTEGER, low_cut_off_filter_char INTEGER NOT NULL, "
                       "low_cut_off_freq REAL NOT NULL, low_cut_off_order INTEGER NOT NULL, "
                       "high_cut_off_filter_char INTEGER NOT NULL, high_cut_off_freq REAL NOT NULL, "
                       "high_cut_off_order INTEGER NOT NULL, slope_db_octave REAL NOT NULL, "
                       "log_smooth_bw_oct_fraction REAL NOT NULL, max_boost_db REAL NOT NULL, "
                       "colour TEXT NOT NULL DEFAULT '#ffffff', "
                       "FOREIGN KEY(listener_object_id) REFERENCES listener_object(id) ON DELETE SET NULL);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS auto_eq_biquad (id INTEGER PRIMARY KEY, "
                       "auto_eq_id INTEGER NOT NULL, freq REAL NOT NULL, type INTEGER NOT NULL, q REAL NOT NULL, "
                       "gain REAL NOT NULL, is_active INTEGER NOT NULL, "
                       "FOREIGN KEY(auto_eq_id) REFERENCES auto_eq(id));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS device_loudspeaker_system (device_id INTEGER PRIMARY KEY, "
                       "system_type TEXT NOT NULL, pos_x REAL NOT NULL, pos_y REAL NOT NULL, pos_z REAL NOT NULL, "
                       "dir_phi REAL NOT NULL, gain REAL NOT NULL, is_manual_pinpoint INTEGER, pinpoint INTEGER, "
                       "cluster_setup TEXT, is_mute INTEGER NOT NULL DEFAULT 0, auto_eq_id INTEGER, "
                       "is_solo INTEGER NOT NULL DEFAULT 0, FOREIGN KEY(device_id) REFERENCES device(id), "
                       "FOREIGN KEY(auto_eq_id) REFERENCES auto_eq(id));"),
        QStringLiteral("DROP TABLE IF EXISTS auto_eq_speakers;"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS scenario (id INTEGER PRIMARY KEY, file_version INTEGER NOT NULL, "
                       "name TEXT NOT NULL, description TEXT, temperature REAL NOT NULL, "
                       "coherent_threshold REAL NOT NULL, excitation_spectrum TEXT NOT NULL, "
                       "system_input_voltage REAL NOT NULL, listener_colour_index INTEGER NOT NULL, "
                       "spectrum_splrange_lo REAL NOT NULL DEFAULT 60, spectrum_splrange_hi REAL NOT NULL DEFAULT 110, "
                       "mapping_splrange_lo REAL NOT NULL DEFAULT 70, mapping_splrange_hi REAL NOT NULL DEFAULT 120, "
                       "humidity REAL NOT NULL DEFAULT 60, air_absorption INTEGER NOT NULL DEFAULT 0, "
                       "file_vendor_id INTEGER NOT NULL DEFAULT %1);")
            .arg(scenarioFileVendorId),
        QStringLiteral("CREATE TABLE IF NOT EXISTS device_group_devices (group_id INTEGER NOT NULL, "
                       "member_id INTEGER NOT NULL, PRIMARY KEY(group_id, member_id), "
                       "FOREIGN KEY(group_id) REFERENCES device(id), FOREIGN KEY(member_id) REFERENCES device(id));"),
    };
}

// One upgrade step: the first file version it runs for, its ALTER TABLE
// statements and whether a failure ends the upgrade.
struct ScenarioUpgradeStep
{
    int fromVersion;
    QStringList statements;
    bool mustSucceed;
};

QVector<ScenarioUpgradeStep> scenarioUpgradeSteps()
{
    return {
        {0, {QStringLiteral("ALTER TABLE device_loudspeaker_system ADD COLUMN is_mute INTEGER NOT NULL DEFAULT 0;")},
         false},
        {1,
         {QStringLiteral("ALTER TABLE dsp ADD COLUMN model_id INTEGER NOT NULL DEFAULT 0xffff;"),
          QStringLiteral("ALTER TABLE dsp ADD COLUMN vendor_id INTEGER NOT NULL DEFAULT 0xff;"),
          QStringLiteral("ALTER TABLE dsp ADD COLUMN user_preset TEXT;")},
         false},
        {2, {QStringLiteral("ALTER TABLE auto_eq ADD COLUMN colour TEXT NOT NULL DEFAULT '#ffffff';")}, false},
        {3,
         {QStringLiteral("ALTER TABLE dsp ADD COLUMN master_gain REAL NOT NULL DEFAULT 0;"),
          QStringLiteral("ALTER TABLE dsp ADD COLUMN user_input INTEGER NOT NULL DEFAULT 1;")},
         false},
        {4,
         {QStringLiteral("ALTER TABLE device_loudspeaker_system ADD COLUMN auto_eq_id INTEGER "
                         "REFERENCES auto_eq(id);")},
         true},
        {5, {QStringLiteral("ALTER TABLE dsp ADD COLUMN filter_state INTEGER;")}, true},
        {7, {QStringLiteral("ALTER TABLE listener_object ADD COLUMN is_computed INTEGER_NOT_NULL DEFAULT 1;")}, true},
        {8, {QStringLiteral("ALTER TABLE device_loudspeaker_system ADD COLUMN is_solo INTEGER NOT NULL DEFAULT 0;")},
         false},
        {9,
         {QStringLiteral("ALTER TABLE scenario ADD COLUMN spectrum_splrange_lo REAL NOT NULL DEFAULT 60;"),
          QStringLiteral("ALTER TABLE scenario ADD COLUMN spectrum_splrange_hi REAL NOT NULL DEFAULT 110;"),
          QStringLiteral("ALTER TABLE scenario ADD COLUMN mapping_splrange_lo REAL NOT NULL DEFAULT 70;"),
          QStringLiteral("ALTER TABLE scenario ADD COLUMN mapping_splrange_hi REAL NOT NULL DEFAULT 120;")},
         false},
        {10,
         {QStringLiteral("ALTER TABLE preset ADD COLUMN device_spec_id INTEGER REFERENCES preset_device_spec(id);"),
          QStringLiteral("ALTER TABLE dsp ADD COLUMN local_preset_id INTEGER REFERENCES preset(id);")},
         true},
        {12,
         {QStringLiteral("ALTER TABLE scenario ADD COLUMN humidity REAL NOT NULL DEFAULT 60;"),
          QStringLiteral("ALTER TABLE scenario ADD COLUMN air_absorption INTEGER NOT NULL DEFAULT 0;")},
         true},
        {13,
         {QStringLiteral("ALTER TABLE scenario ADD COLUMN file_vendor_id INTEGER NOT NULL DEFAULT %1;")
              .arg(scenarioFileVendorId)},
         true},
    };
}

// Prepares the statement; a statement that does not prepare (a column that
// exists already, a table that is missing) throws with the driver's reason.
void prepareSchemaStatementOrThrow(QSqlQuery &query, const QString &statement)
{
    if (!query.prepare(statement))
        throw Pxa::DbTransactionFailed(statement + QStringLiteral(" -> ") + query.lastError().text());
}

// Rolls back the upgrade's transaction and forgets what the row object read
// inside it.
void rollBackScenarioUpgrade(QSqlDatabase &database, Scenario &scenario)
{
    if (!database.rollback())
        qCCritical(lcScenario).noquote() << "Scenario upgrade: rollback failed:" << database.lastError().text();
    scenario.clearCache();
}

} // namespace

const QStringList &tableNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const ScenarioSchemaTable &table : scenarioSchemaTables())
            list << QLatin1String(table.name);
        return list;
    }();
    return names;
}

int firstFileVersionOf(const QString &table)
{
    const ScenarioSchemaTable *found = scenarioSchemaTable(table);
    return found ? found->since : -1;
}

QStringList columnsForVersion(const QString &table, int fileVersion)
{
    const ScenarioSchemaTable *found = scenarioSchemaTable(table);
    QStringList columns;
    if (!found || fileVersion < found->since)
        return columns;
    for (const ScenarioSchemaColumn &column : found->columns) {
        if (column.since <= fileVersion)
            columns << QLatin1String(column.name);
    }
    return columns;
}

void applyPragmas(QSqlDatabase &database)
{
    QSqlQuery query(database);
    query.exec(QStringLiteral("PRAGMA foreign_keys=ON;"));
    // Exclusive before the journal mode: a write-ahead log under an exclusive
    // lock keeps its index in the connection's memory (no -shm file).
    query.exec(QStringLiteral("PRAGMA main.locking_mode=EXCLUSIVE;"));
    // A commit appends to the log without waiting for the disk; the log is
    // flushed when it is copied back into the file (checkpoint). After a
    // crash the file is consistent, with the commits up to the last flush.
    // Saved files are copies made and flushed by saveTo, in rollback mode.
    query.exec(QStringLiteral("PRAGMA main.journal_mode=WAL;"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
}

void createTables(QSqlDatabase &database)
{
    QSqlQuery query(database);
    for (const QString &statement : scenarioCreateStatements())
        query.exec(statement);

    if (!hasColumns(query, QStringLiteral("scenario"), QStringList{QStringLiteral("id")} + Scenario::basicColumns()))
        throw ScenarioDataInconsistency(QStringLiteral("scenario table misses basic column"));

    if (isTableEmpty(query, QStringLiteral("scenario"))) {
        const QString insert = QStringLiteral("INSERT INTO scenario(id,%1) VALUES (1, ?, 'My System Setup', '', ?, "
                                              "50, ?, 2.45, 0);")
                                   .arg(Scenario::basicColumns().join(QLatin1Char(',')));
        prepareSchemaStatementOrThrow(query, insert);
        query.addBindValue(currentFileVersion);
        query.addBindValue(20.0);
        query.addBindValue(4);
        execQueryOrThrow(query);
    }
}

void insertVirtualMatrixRows(QSqlDatabase &database, const QByteArray &virtualMatrixPresetXml)
{
    QSqlQuery query(database);
    const QString device = QStringLiteral("INSERT OR IGNORE INTO device VALUES (?, ?, 'Virtual Matrix', NULL);");
    prepareSchemaStatementOrThrow(query, device);
    query.addBindValue(1);
    query.addBindValue(2);
    execQueryOrThrow(query);

    prepareSchemaStatementOrThrow(
        query, QStringLiteral("INSERT OR IGNORE INTO preset VALUES (?, 'Virtual Matrix Preset', ?, NULL);"));
    query.addBindValue(1);
    query.addBindValue(virtualMatrixPresetXml);
    execQueryOrThrow(query);
}

void ensureDefaultRows(QSqlDatabase &database, const QByteArray &virtualMatrixPresetXml,
                       const QColor &mainAutoEqColour)
{
    insertVirtualMatrixRows(database, virtualMatrixPresetXml);
    QSqlQuery query(database);
    if (isTableEmpty(query, QStringLiteral("auto_eq")))
        insertAutoEqRow(query, QCoreApplication::translate("Pxl::ScenarioDbManager", "Main System"), QVariant(),
                        mainAutoEqColour);
}

int fileVersionOf(const QVariant &stored)
{
    const std::optional<qint64> version = storedInteger(stored);
    if (!version)
        return -1;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), *version, std::numeric_limits<int>::max()));
}

void migrate(QSqlDatabase &database, Scenario &scenario)
{
    const int version = fileVersionOf(scenario.value(QStringLiteral("file_version")));
    if (version >= currentFileVersion)
        return;
    if (version < 0) {
        qCWarning(lcScenario) << "Can't migrate scenrio from fileVersion" << version;
        return;
    }
    qCDebug(lcScenario) << "Migrating scenario FileVersion" << version << "to" << currentFileVersion << "...";
    if (!database.transaction())
        throw Pxa::DbTransactionFailed(QStringLiteral("Scenario upgrade could not begin: ")
                                       + database.lastError().text());

    QSqlQuery query(database);
    const QVector<ScenarioUpgradeStep> steps = scenarioUpgradeSteps();
    for (int i = 0; i < steps.size(); ++i) {
        // A step runs for the versions from its own up to the next step's.
        const int nextFrom = i + 1 < steps.size() ? steps[i + 1].fromVersion : currentFileVersion;
        if (version >= nextFrom)
            continue;
        for (const QString &statement : steps[i].statements) {
            if (!steps[i].mustSucceed) {
                query.exec(statement);
                continue;
            }
            try {
                prepareSchemaStatementOrThrow(query, statement);
                execQueryOrThrow(query);
            } catch (const Pxa::DbTransactionFailed &failure) {
                qCWarning(lcScenario).noquote() << "Scenario upgrade failed:" << failure.message();
                rollBackScenarioUpgrade(database, scenario);
                throw;
            }
        }
    }

    if (!scenario.setValue(QStringLiteral("file_version"), currentFileVersion)) {
        rollBackScenarioUpgrade(database, scenario);
        throw Pxa::DbTransactionFailed(QStringLiteral("Scenario upgrade: the file version could not be written"));
    }
    if (!database.commit()) {
        const QString error = database.lastError().text();
        qCCritical(lcScenario).noquote() << "Scenario upgrade failed:" << error;
        rollBackScenarioUpgrade(database, scenario);
        throw Pxa::DbTransactionFailed(QStringLiteral("Scenario upgrade: commit failed: ") + error);
    }
    // Columns read before the upgrade may exist now.
    scenario.clearCache();
}

bool hasColumns(QSqlQuery &query, const QString &table, const QStringList &columns)
{
    if (!scenarioSchemaTable(table)) {
        qCWarning(lcScenario) << "refused to check the columns of" << table << ": not a table of the scenario";
        return false;
    }
    QStringList missing = columns;
    if (query.exec(QStringLiteral("PRAGMA table_info(%1);").arg(table))) {
        const int nameField = query.record().indexOf(QStringLiteral("name"));
        while (query.next())
            missing.removeOne(query.value(nameField).toString());
    }
    if (missing.isEmpty())
        return true;
    qCDebug(lcScenario).noquote() << "Missing columns in" << table << ":" << missing;
    return false;
}

FileState checkFile(const QSqlDatabase &database, QString *problem)
{
    const auto refuse = [problem](FileState state, const QString &why) {
        if (problem)
            *problem = why;
        return state;
    };
    if (!database.isOpen())
        return refuse(FileState::NotOpen, database.lastError().text());

    QSqlQuery query(database);
    QStringList missingTables{QStringLiteral("scenario"),
                              QStringLiteral("auto_eq"),
                              QStringLiteral("routing"),
                              QStringLiteral("listener_object_geometry"),
                              QStringLiteral("listener_object"),
                              QStringLiteral("line_array_component"),
                              QStringLiteral("dsp"),
                              QStringLiteral("device"),
                              QStringLiteral("device_loudspeaker_system")};
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        while (query.next())
            missingTables.removeAll(query.value(0).toString());
    } else {
        // Not a database at all (or a damaged one): the driver's words.
        qCDebug(lcScenario).noquote() << "Not a readable database:" << query.lastError().text();
        return refuse(FileState::Unreadable, query.lastError().databaseText());
    }
    if (!missingTables.isEmpty()) {
        qCDebug(lcScenario).noquote() << "Missing tables:" << missingTables;
        return refuse(FileState::Unreadable, QStringLiteral("It is no scenario: the tables %1 are missing.")
                                                 .arg(missingTables.join(QStringLiteral(", "))));
    }

    int version = 0;
    if (query.exec(QStringLiteral("SELECT file_version FROM scenario;")) && query.next()) {
        const QVariant stored = query.value(0);
        if (!storedInteger(stored)) {
            qCDebug(lcScenario).noquote() << "Unsupported file version (not an integer)" << stored.toString();
            return refuse(FileState::Unreadable,
                          QStringLiteral("Its file version \"%1\" is no number.").arg(stored.toString()));
        }
        version = fileVersionOf(stored);
    }
    if (version < 0) {
        qCDebug(lcScenario) << "Unsupported file version (negative)" << version;
        return refuse(FileState::Unreadable, QStringLiteral("Its file version %1 is no version.").arg(version));
    }
    if (version > currentFileVersion) {
        qCDebug(lcScenario) << "Unsupported file version (too new)" << version;
        return refuse(FileState::TooNew, QStringLiteral("Its file version %1 is newer than the version %2 that "
                                                        "this program reads.")
                                             .arg(version)
                                             .arg(currentFileVersion));
    }

    for (const QString &table : {QStringLiteral("device_loudspeaker_system"), QStringLiteral("dsp"),
                                 QStringLiteral("auto_eq"), QStringLiteral("scenario")}) {
        if (!hasColumns(query, table, columnsForVersion(table, version)))
            return refuse(FileState::Inconsistent,
                          QStringLiteral("Its table %1 lacks columns of file version %2.").arg(table).arg(version));
    }
    return version < 5 ? FileState::Legacy : FileState::Ok;
}

} // namespace ScenarioSchema
} // namespace Pxl
