#pragma once

// Designer project and device definition files for tests, made from the SQL
// scripts in tests/support/projectfiles (one per file version, -1 to 9).

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ProjectFiles {

inline QString scriptFolder()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/support/projectfiles");
}

// The device type of the fixture projects (their project_settings).
inline int presetDeviceType()
{
    return 141;
}

// The file of the plain XML that the fixture presets hold: the preset that a
// new project of their device type stores, as the program writes it (the
// preset manager test writes it anew with HALCYRA_WRITE_PROJECT_PRESET=1), so
// that an opened fixture passes the checks of an opened project.
inline QString presetPath()
{
    return scriptFolder() + QStringLiteral("/new-project-preset.xml");
}

inline QString presetXml()
{
    QFile file(presetPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The statements of a script: each ends with ";" at the end of a line; lines
// starting with "--" are comments.
inline QStringList scriptStatements(const QString &text)
{
    QStringList statements;
    QString current;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (current.isEmpty() && (line.trimmed().isEmpty() || line.startsWith(QLatin1String("--"))))
            continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// Runs the script on an open connection; "@PRESET_XML@" becomes the fixture
// preset's XML. False (with the failing statement in *error) on a failure.
inline bool runScript(QSqlDatabase database, const QString &text, QString *error = nullptr)
{
    QString xml = presetXml();
    xml.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString script = text;
    script.replace(QStringLiteral("@PRESET_XML@"), xml);
    QSqlQuery query(database);
    for (const QString &statement : scriptStatements(script)) {
        if (!query.exec(statement)) {
            if (error)
                *error = statement.left(200) + QStringLiteral(" -> ") + query.lastError().text();
            return false;
        }
    }
    return true;
}

inline QString scriptText(const QString &name)
{
    QFile file(scriptFolder() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The script's name for a file version: "project_v8.sql", "project_vm1.sql" for -1.
inline QString versionScript(int version)
{
    return version == -1 ? QStringLiteral("project_vm1.sql") : QStringLiteral("project_v%1.sql").arg(version);
}

// Writes the project file of the version at the path; false on any failure.
inline bool makeFile(const QString &path, const QString &scriptName, QString *error = nullptr)
{
    QFile::remove(path);
    const QString connection = QStringLiteral("project_fixture_%1").arg(qHash(path));
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        const QString text = scriptText(scriptName);
        ok = !text.isEmpty() && database.open() && runScript(database, text, error);
        if (text.isEmpty() && error)
            *error = QStringLiteral("no script ") + scriptName;
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

inline bool makeProjectFile(const QString &path, int version, QString *error = nullptr)
{
    return makeFile(path, versionScript(version), error);
}

} // namespace ProjectFiles
