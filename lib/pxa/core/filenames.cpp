/*
 * Makes text usable as a file name, converts paths for the standard library, and finds out why a
 * path cannot be read.
 */
#include "pxa/core/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pxa {

QString toSafeFileName(const QString &text)
{
    static const QRegularExpression refused(QStringLiteral("[><:/\\\\|?*\"[:cntrl:]]"));
    // Simplifying first turns tabs and line breaks into single spaces instead of underscores:
    // "a\tb: c" becomes "a b_ c".
    return text.simplified().replace(refused, QStringLiteral("_"));
}

QString suggestedFilePath(const QString &location, const QString &baseName, const QString &suffix)
{
    const QFileInfo info(location);
    const QDir folder = info.isDir() ? QDir(location) : info.dir();
    // The whole name is cleaned, so a slash in the base name cannot add a folder level.
    return folder.filePath(toSafeFileName(baseName + QLatin1Char('.') + suffix));
}

std::string toStdFileName(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString unreadableFileReason(const QString &path)
{
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    if (path.isEmpty())
        return reason(ENOENT);
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    // stat() follows links, so a link is judged by its target.
    if (::stat(name.constData(), &status) != 0)
        return reason(errno);
    if (S_ISDIR(status.st_mode))
        return reason(EISDIR);
    // Tested before opening, because opening a FIFO for reading can block until a writer appears.
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("Not a regular file");
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    ::close(fd);
    return QString();
}

} // namespace Pxa
