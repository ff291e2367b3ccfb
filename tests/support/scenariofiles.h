#pragma once

// Scenario files for tests, made from the SQL scripts in
// tests/support/scenariofiles (one per file version, 0 to 18, written by
// make_scripts.py there). Every script creates the tables of its version with
// the columns of that version and a few rows in each; version 18 stands for a
// later program (an extra column and an extra table). Files without an
// optional table or column are made by edit statements run after the script
// (dropTable, dropColumn, or any other statement).

#include "support/projectfiles.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ScenarioFiles {

// The fifteen tables of a scenario file of the current version.
inline QStringList currentTables()
{
    return {"preset_device_spec", "preset_device_spec_component", "preset", "dsp", "device",
            "line_array_component", "listener_object", "listener_object_geometry", "listener_object_average",
            "routing", "auto_eq", "auto_eq_biquad", "device_loudspeaker_system", "scenario",
            "device_group_devices"};
}

constexpr int oldestVersion = 0;
constexpr int newestVersion = 18;

inline QString scriptFolder()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/support/scenariofiles");
}

// "scenario_v13.sql".
inline QString scriptName(int version)
{
    return QStringLiteral("scenario_v%1.sql").arg(version);
}

// The script of the version with its placeholders filled in: both presets
// hold the designer's default 2-way preset unless the virtual matrix preset's
// XML is given. Empty when there is no such script.
inline QString scriptText(int version, const QString &vmPresetXml = QString())
{
    QFile file(scriptFolder() + QLatin1Char('/') + scriptName(version));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    QString preset = ProjectFiles::presetXml();
    preset.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString vm = vmPresetXml.isEmpty() ? preset : vmPresetXml;
    vm.replace(QLatin1Char('\''), QStringLiteral("''"));
    text.replace(QStringLiteral("@VM_PRESET_XML@"), vm);
    text.replace(QStringLiteral("@PRESET_XML@"), preset);
    return text;
}

inline QString dropTable(const QString &table)
{
    return QStringLiteral("DROP TABLE %1;").arg(table);
}

inline QString dropColumn(const QString &table, const QString &column)
{
    return QStringLiteral("ALTER TABLE %1 DROP COLUMN %2;").arg(table, column);
}

// Writes the scenario file of the version at the path (replacing a file
// there), then runs the edit statements on it; false with the reason in
// *error on any failure.
inline bool makeScenarioFile(const QString &path, int version, const QStringList &edits = {},
                             QString *error = nullptr, const QString &vmPresetXml = QString())
{
    QFile::remove(path);
    const QString connection = QStringLiteral("scenario_fixture_%1").arg(qHash(path));
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        const QString text = scriptText(version, vmPresetXml);
        if (text.isEmpty()) {
            if (error)
                *error = QStringLiteral("no script ") + scriptName(version);
        } else {
            // A fixture needs no durability: without a sync per statement a
            // file is written in a fraction of the time on a busy disk.
            ok = database.open() && ProjectFiles::runScript(database, QStringLiteral("PRAGMA synchronous = OFF;\n")
                                                                          + text + edits.join(QLatin1Char('\n')),
                                                            error);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// What the sqlite3 shell prints for the script on the file (standard output,
// then standard error). The shell is the tests' independent reader and
// writer of SQLite files.
inline QString shell(const QString &path, const QString &script, bool readOnly = true)
{
    QProcess process;
    QStringList arguments;
    if (readOnly)
        arguments << QStringLiteral("-readonly");
    arguments << path;
    process.start(QStringLiteral("/usr/bin/sqlite3"), arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("sqlite3 did not start");
    // Writes are fixtures: they need no sync per statement.
    process.write((readOnly ? script : QStringLiteral("PRAGMA synchronous = OFF;\n") + script).toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

// Writes the file of the version with the sqlite3 shell alone; false when the
// shell reported anything.
inline bool makeScenarioFileWithShell(const QString &path, int version, QString *error = nullptr)
{
    QFile::remove(path);
    const QString text = scriptText(version);
    const QString output = text.isEmpty() ? QStringLiteral("no script") : shell(path, text, false);
    if (error)
        *error = output;
    return output.isEmpty();
}

// The layout of the tables as the sqlite3 shell reads it: for each table its
// name, `PRAGMA table_info` and its foreign keys (referenced table, column,
// key, actions), sorted by column.
inline QString tableLayout(const QString &path, const QStringList &tables = currentTables())
{
    QString script;
    for (const QString &table : tables) {
        script += QStringLiteral("SELECT '== %1'; PRAGMA table_info(%1);\n"
                                 "SELECT \"table\", \"from\", \"to\", on_update, on_delete "
                                 "FROM pragma_foreign_key_list('%1') ORDER BY 2;\n")
                      .arg(table);
    }
    return shell(path, script);
}

// Makes the demo project that ships beside the program at the path, from its
// SQL scripts as the build makes it (the project, then its measurements) with
// the sqlite3 shell; what the shell said (empty on success).
inline QString makeDemoProject(const QString &path)
{
    QString said;
    for (const char *name : {"demo-line.sql", "demo-line-measurements.sql"}) {
        QFile script(qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/resources/demo/demo-projects/")
                     + QLatin1String(name));
        if (!script.open(QIODevice::ReadOnly))
            return QStringLiteral("%1 does not open").arg(script.fileName());
        said += shell(path, QString::fromUtf8(script.readAll()), false);
    }
    return said;
}

} // namespace ScenarioFiles
