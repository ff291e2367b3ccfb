#include "pxl/db/sqlhelpers.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

#include "pxa/core/exception.h"
#include "pxa/core/savefiles.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

bool isTableEmpty(QSqlQuery &query, const QString &table)
{
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1;").arg(table)))
        throw Pxa::DbSelectFailed(query.lastQuery() + QStringLiteral(" -> ") + query.lastError().text());
    if (!query.next())
        throw Pxa::DbSelectFailed(QStringLiteral("count(*) on \"%1\" returned no result").arg(table));
    return query.value(0).toInt() == 0;
}

std::optional<qint64> storedInteger(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value.toULongLong());
    default:
        return std::nullopt;
    }
}

QString uriConnectOption()
{
    return QStringLiteral("QSQLITE_OPEN_URI");
}

QString readOnlyDatabaseUri(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    return url.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
}

QString uniqueSiblingName(const QString &path, const QString &suffix, const QString &numberedSuffix)
{
    QString candidate = path + suffix;
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = path + numberedSuffix.arg(counter);
    return candidate;
}

namespace {

bool syncDescriptor(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool syncFileToDisk(const QString &path)
{
    if (!syncDescriptor(QFile::encodeName(path), O_RDONLY))
        return false;
    // The folder entry; a file system that cannot sync folders still has the file.
    syncDescriptor(QFile::encodeName(QFileInfo(path).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

bool replaceFileAtomically(const QString &file, const QString &target)
{
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    syncDescriptor(QFile::encodeName(QFileInfo(target).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

void removeStaleSiblings(const QString &target, const QString &suffix)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + suffix;
    const QRegularExpression stale(QStringLiteral("^%1[0-9]*(-journal|-wal|-shm)?$")
                                       .arg(QRegularExpression::escape(prefix)));
    QDir folder = info.absoluteDir();
    // Wildcards are not escaped in name filters: the expression decides.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || !stale.match(name).hasMatch())
            continue;
        if (!folder.remove(name))
            qCWarning(lcDb).noquote() << "Could not remove the leftover" << folder.filePath(name);
    }
}

namespace {

const char *const SaveCopySuffix = "~new";

} // namespace

void removeAbandonedSaves(const QString &target)
{
    removeStaleSiblings(target, QLatin1String(SaveCopySuffix));
}

bool saveDatabaseAs(const QSqlDatabase &database, const QString &target, QString *reason)
{
    const auto fail = [reason, &target](const QString &why) {
        if (reason)
            *reason = Pxa::describeWriteFailure(why, target);
        return false;
    };
    const QString written = uniqueSiblingName(target, QLatin1String(SaveCopySuffix),
                                              QLatin1String(SaveCopySuffix) + QStringLiteral("%1"));
    QSqlQuery query(database);
    // The path is a bound value: any character of a file name stays part of it.
    query.prepare(QStringLiteral("VACUUM INTO ?;"));
    query.addBindValue(written);
    if (!query.exec()) {
        qCWarning(lcDb).noquote() << "Failed saving db:" << query.lastError().text();
        QFile::remove(written);
        return fail(query.lastError().databaseText());
    }
    // The copy's contents reach the disk before it replaces the target; its
    // own folder entry need not, as the rename's is synced below.
    if (!syncDescriptor(QFile::encodeName(written), O_RDONLY)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcDb).noquote() << "Failed saving db: could not flush" << written << ":" << why;
        QFile::remove(written);
        return fail(why);
    }
    if (!replaceFileAtomically(written, target)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcDb).noquote() << "Failed overwriting" << target << ":" << why;
        QFile::remove(written);
        return fail(why);
    }
    removeAbandonedSaves(target);
    return true;
}

QString databaseDamage(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QString();
    static QAtomicInt counter;
    const QString connection = QStringLiteral("database_damage_%1").arg(counter.fetchAndAddOrdered(1));
    QString damage;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open()) {
            QSqlQuery query(database);
            // SQLite's codes of a damaged file: SQLITE_CORRUPT and SQLITE_NOTADB.
            if (!query.exec(QStringLiteral("PRAGMA quick_check;"))) {
                const QString code = query.lastError().nativeErrorCode();
                if (code == QLatin1String("11") || code == QLatin1String("26"))
                    damage = query.lastError().databaseText();
            } else if (query.next() && query.value(0).toString() != QLatin1String("ok"))
                damage = query.value(0).toString();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return damage.trimmed();
}

bool foldWriteAheadLog(const QString &path)
{
    const QString log = path + QStringLiteral("-wal");
    if (!QFileInfo::exists(log))
        return true;
    static QAtomicInt counter;
    const QString connection = QStringLiteral("fold_write_ahead_log_%1").arg(counter.fetchAndAddOrdered(1));
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (database.open()) {
            // Leaving the log's mode copies its commits into the file; the
            // last connection's close removes the log.
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("PRAGMA main.journal_mode=TRUNCATE;")))
                qCWarning(lcDb).noquote() << "Could not fold the log of" << path << ":" << query.lastError().text();
        } else {
            qCWarning(lcDb).noquote() << "Could not open" << path << "to fold its log:" << database.lastError().text();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    QFile::remove(path + QStringLiteral("-shm"));
    return !QFileInfo::exists(log);
}

} // namespace Pxl
