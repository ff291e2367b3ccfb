#include "pxa/core/savefiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

namespace Pxa {

namespace {

// Below this many free bytes a disk counts as full when a write into it
// failed: the write needed more than was left.
constexpr unsigned long long saveFilesFullDiskBytes = 1024 * 1024;

QString saveFilesSystemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString folderWriteProblem(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // The nearest folder that exists: the file's own, or the first existing
    // one above a folder still to be made.
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        // A file where a folder must be: nothing can be made below it.
        if (QFileInfo::exists(folder))
            return saveFilesSystemText(ENOTDIR);
        const QString above = QFileInfo(folder).absolutePath();
        if (above == folder)
            return QString();
        folder = above;
    }
    const QByteArray name = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(name.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        return saveFilesSystemText(EROFS);
    if (::access(name.constData(), W_OK) != 0)
        return saveFilesSystemText(errno);
    if (::statvfs(name.constData(), &disk) == 0
        && static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < saveFilesFullDiskBytes)
        return saveFilesSystemText(ENOSPC);
    return QString();
}

QString describeWriteFailure(const QString &reason, const QString &path)
{
    const QString problem = folderWriteProblem(path);
    const QString given = reason.trimmed();
    if (given.isEmpty() || given == QLatin1String("Unknown error"))
        return problem.isEmpty() ? given : problem;
    if (problem.isEmpty() || given.contains(problem, Qt::CaseInsensitive))
        return given;
    // The folder's problem is the cause; what the writer met because of it
    // (often an error of a later step) follows as the detail.
    return QStringLiteral("%1 (%2)").arg(problem, given);
}

bool commitSaveFile(QSaveFile &file, QString *error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // The reason before cancelling replaces it.
        if (error)
            *error = describeWriteFailure(file.errorString(), file.fileName());
        file.cancelWriting();
        // The file is discarded; commit() now only closes it and says so.
        file.commit();
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = describeWriteFailure(file.errorString(), file.fileName());
    return false;
}

bool stageSaveFile(QSaveFile &file, const QByteArray &bytes, QString *error)
{
    const bool staged = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush() && file.error() == QFileDevice::NoError;
    if (staged)
        return true;
    // The reason before cancelling replaces it.
    if (error)
        *error = describeWriteFailure(file.errorString(), file.fileName());
    if (file.isOpen()) {
        file.cancelWriting();
        file.commit();
    }
    return false;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!stageSaveFile(file, bytes, error))
        return false;
    if (!file.commit()) {
        if (error)
            *error = describeWriteFailure(file.errorString(), file.fileName());
        return false;
    }
    return true;
}

} // namespace Pxa
