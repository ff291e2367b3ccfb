#include "pxl/definitions/definitioninstall.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pxl/core/logcategories.h"
#include "pxl/db/sqlhelpers.h"

namespace Pxl {

namespace {

const char installFilePrefix[] = ".install-";

// Takes the lock of a temporary file just made, and makes sure that a scan
// did not remove it before the lock was taken.
bool lockInstallFile(const QFile &file)
{
    const int fd = file.handle();
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return false;
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(file.fileName()).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

void removeStaleInstallFiles(const QDir &folder)
{
    static const QRegularExpression installFile(QStringLiteral("^\\.install-[A-Za-z0-9]{6}$"));
    const QFileInfoList files =
        folder.entryInfoList({QLatin1String(installFilePrefix) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (!installFile.match(file.fileName()).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(file.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A running install holds the lock; the file is removed while this
        // scan holds it, so that an install that made the file a moment ago
        // sees it gone when it gets the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            qCDebug(lcDefinitions).noquote() << "Removing the leftover of an install" << file.absoluteFilePath();
            if (::unlink(path.constData()) != 0)
                qCWarning(lcDefinitions).noquote() << "Could not remove the leftover" << file.absoluteFilePath();
        }
        ::close(fd);
    }
}

bool installFileCopy(const QString &source, const QString &target, const std::function<bool(const QString &)> &accept)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcDefinitions).noquote() << "Cannot read" << source << ":" << in.errorString();
        return false;
    }
    // Hidden, so that a scan of the folder never takes it for a definition.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QLatin1Char('/') + QLatin1String(installFilePrefix)
                       + QStringLiteral("XXXXXX"));
    if (!out.open()) {
        qCWarning(lcDefinitions).noquote() << "Cannot write beside" << target << ":" << out.errorString();
        return false;
    }
    // Held until the file is renamed or removed (the file stays open).
    if (!lockInstallFile(out)) {
        qCWarning(lcDefinitions).noquote() << "Cannot hold" << out.fileName() << "while installing" << target;
        return false;
    }
    constexpr qint64 chunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(bytes) != bytes.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    if (accept && !accept(out.fileName()))
        return false;
    if (!syncFileToDisk(out.fileName()) || !replaceFileAtomically(out.fileName(), target)) {
        qCWarning(lcDefinitions).noquote() << "Cannot replace" << target;
        return false;
    }
    out.setAutoRemove(false);
    return true;
}

} // namespace Pxl
