/*
 * Loads a demo project by running a UTF-8 text file of SQL statements in one transaction; a
 * failing statement or commit is logged, answered with a rollback and reported as false.
 */
#include "pxl/demodevices/demoprojectscript.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "pxl/core/logcategories.h"

namespace Pxl {

bool DemoProjectScript::run(QSqlDatabase &database, const QString &scriptPath)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcDevices).noquote() << "Cannot read demo project" << scriptPath << ":" << file.errorString();
        return false;
    }
    const QString script = QString::fromUtf8(file.readAll());
    if (!database.transaction()) {
        qCWarning(lcDevices).noquote() << "Cannot load demo project" << scriptPath << ":"
                                       << database.lastError().text();
        return false;
    }
    QString statement;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Comment lines must go before the lines are joined, as a leading -- would turn the rest
        // of the joined statement into a comment.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        statement += trimmed + QLatin1Char(' ');
        // A statement ends only where a trimmed line ends in a semicolon, so a semicolon inside a
        // line does not split it, and a remark behind the closing one keeps the statement open.
        if (!trimmed.endsWith(QLatin1Char(';')))
            continue;
        QSqlQuery query(database);
        if (!query.exec(statement)) {
            qCWarning(lcDevices).noquote() << "Demo project" << scriptPath << "statement failed:"
                                           << query.lastError().text();
            database.rollback();
            return false;
        }
        statement.clear();
    }
    if (!database.commit()) {
        qCWarning(lcDevices).noquote() << "Cannot load demo project" << scriptPath << ":"
                                       << database.lastError().text();
        database.rollback();
        return false;
    }
    return true;
}

} // namespace Pxl
