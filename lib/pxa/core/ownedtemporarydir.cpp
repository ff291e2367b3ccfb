/*
 * Creates temporary folders marked with a lock file, and clears away those whose owner has gone.
 * The constructor makes the folder and then holds the lock inside it; the sweep tries to take the
 * lock of each matching folder, and getting it means that no running process holds it.
 */
#include "pxa/core/ownedtemporarydir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

QString templateOf(const QString &prefix)
{
    // Without a prefix, QTemporaryDir's own choice: the application's name.
    QString name = prefix.isEmpty() ? QCoreApplication::applicationName() : prefix;
    if (name.isEmpty())
        name = QStringLiteral("qt_temp");
    // QTemporaryDir replaces the six X with random characters, the form that removeAbandoned()
    // matches.
    return QDir(QDir::tempPath()).filePath(name + QStringLiteral("-XXXXXX"));
}

} // namespace

OwnedTemporaryDir::OwnedTemporaryDir(const QString &prefix)
    : m_folder(templateOf(prefix))
{
    if (!m_folder.isValid())
        return;
    m_lock = std::make_unique<QLockFile>(m_folder.filePath(lockName()));
    // Zero turns off expiry by age, so a long-running owner keeps its lock; only a dead process
    // makes it stale.
    m_lock->setStaleLockTime(0);
    // A failure is only logged, and the folder stays usable.
    if (!m_lock->tryLock(0))
        qCWarning(lcCore).noquote() << "Could not mark the temporary folder" << m_folder.path() << "as in use";
}

OwnedTemporaryDir::~OwnedTemporaryDir()
{
    // The lock goes before its folder.
    m_lock.reset();
}

QString OwnedTemporaryDir::lockName()
{
    return QStringLiteral(".owner.lock");
}

int OwnedTemporaryDir::removeAbandoned(const QString &folder, const QStringList &prefixes)
{
    const QDir base(folder.isEmpty() ? QDir::tempPath() : folder);
    // QTemporaryDir's names: a prefix, "-" and six characters.
    QStringList escaped;
    for (const QString &prefix : prefixes.isEmpty() ? QStringList{QCoreApplication::applicationName()} : prefixes)
        escaped.append(QRegularExpression::escape(prefix));
    // Prefixes are escaped to match literally: "a.b" and "c" give ^(a\.b|c)-[A-Za-z0-9]{6}$, which
    // accepts "c-x1Y2z3".
    const QRegularExpression name(QStringLiteral("^(%1)-[A-Za-z0-9]{6}$").arg(escaped.join(QLatin1Char('|'))));
    int removed = 0;
    const QFileInfoList entries = base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !name.match(entry.fileName()).hasMatch() || entry.ownerId() != ::getuid())
            continue;
        const QString lockPath = QDir(entry.absoluteFilePath()).filePath(lockName());
        // Must come before tryLock(), which would create a missing lock file and succeed, making
        // an unmarked folder look abandoned.
        if (!QFileInfo::exists(lockPath))
            continue;
        // A lock whose process is gone is stale and taken over at once; the
        // lock of a running process is not.
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        // Releasing deletes the lock file, so the lock object has nothing left to clean up once
        // the folder is gone.
        lock.unlock();
        if (QDir(entry.absoluteFilePath()).removeRecursively()) {
            qCDebug(lcCore).noquote() << "Removed the temporary folder of an earlier run" << entry.absoluteFilePath();
            ++removed;
        } else {
            qCWarning(lcCore).noquote() << "Could not remove the temporary folder of an earlier run"
                                        << entry.absoluteFilePath();
        }
    }
    return removed;
}

} // namespace Pxa
