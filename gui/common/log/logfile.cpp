/*
 * Writes the program's messages to one file in a log folder and packs the logs into an archive.
 * The shared instance creates the folder on first use; openDailyLog or openSessionLog must then
 * succeed before write stores anything, as messages without an open file are dropped. A mutex
 * guards switching the file and writing to it, since messages can come from several threads. Old
 * day files are removed only when a daily log is opened.
 */
#include "common/log/logfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QTime>

#include <JlCompress.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "pxl/db/sqlhelpers.h"

namespace Pxa {

namespace {

const QLatin1String kDayPrefix("day_");
const QLatin1String kLogSuffix(".log");
const QLatin1String kSessionName("session.log");
constexpr int kKeepDays = 7;

QString createLogFolder()
{
    QString folder;
    QString reason;
    // There is no way back to the caller from here: qFatal ends the program when the folder cannot
    // be made.
    if (!LogFile::createFolder(&folder, &reason))
        qFatal("Failed to create AppData sub dir %s: %s", qPrintable(folder), qPrintable(reason));
    return folder;
}

// The day files of the folder: plain files named "day_*.log".
QFileInfoList dayFiles(const QString &folder)
{
    QDir dir(folder);
    return dir.entryInfoList({kDayPrefix + QLatin1String("*") + kLogSuffix}, QDir::Files | QDir::Hidden,
                             QDir::Name);
}

} // namespace

QString levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("[Debug]");
    case QtInfoMsg:
        return QStringLiteral("[Info]");
    case QtWarningMsg:
        return QStringLiteral("[Warning]");
    case QtCriticalMsg:
        return QStringLiteral("[Critical]");
    case QtFatalMsg:
        return QStringLiteral("[Fatal]");
    }
    return QString();
}

bool createFolderPath(const QString &path, QString *reason)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    // The folder must really be there afterwards, even when no error was reported; one that
    // already exists counts as success.
    if (!error && QFileInfo(path).isDir())
        return true;
    if (reason)
        *reason = error ? QString::fromLocal8Bit(error.message().c_str()) : QStringLiteral("Not a directory");
    return false;
}

bool LogFile::createFolder(QString *folder, QString *reason)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    *folder = QDir(base).filePath(QStringLiteral("logs"));
    // The path is filled in before this test so that the caller can name it in a message. With an
    // empty base it would be relative and land in the current directory.
    if (base.isEmpty()) {
        *reason = QStringLiteral("There is no folder for application data");
        return false;
    }
    return createFolderPath(*folder, reason);
}

LogFile &LogFile::instance()
{
    // Initialised once, on the first call, even when several threads arrive together.
    static LogFile target(createLogFolder());
    return target;
}

LogFile::LogFile(const QString &folder)
    : m_folder(folder)
{
}

bool LogFile::openFile(const QString &name, QIODevice::OpenMode mode)
{
    QMutexLocker lock(&m_mutex);
    // A QFile must be closed before it gets another name. If the open below fails, no file is open
    // and write drops its messages.
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(QDir(m_folder).filePath(name));
    return m_file.open(mode);
}

bool LogFile::openDailyLog(const QDate &today)
{
    removeOldDailyLogs(today);
    // Append keeps what earlier runs wrote on the same day, whereas the session log starts empty
    // each time it is opened.
    return openFile(kDayPrefix + today.toString(Qt::ISODate) + kLogSuffix,
                    QIODevice::WriteOnly | QIODevice::Append);
}

bool LogFile::openSessionLog()
{
    return openFile(kSessionName, QIODevice::WriteOnly | QIODevice::Truncate);
}

void LogFile::removeOldDailyLogs(const QDate &today)
{
    for (const QFileInfo &info : dayFiles(m_folder)) {
        if (info.isSymLink())
            continue;
        // What remains between the prefix and the first dot must be an ISO date. A name without a
        // valid date counts as age 0 and is kept, and a date in the future gives a negative age.
        const QDate date = QDate::fromString(info.baseName().mid(kDayPrefix.size()), Qt::ISODate);
        const qint64 age = date.isValid() ? date.daysTo(today) : 0;
        // A file exactly 7 days old stays; at 8 days it goes.
        if (age > kKeepDays)
            QFile::remove(info.absoluteFilePath());
    }
}

QString LogFile::formatLine(QtMsgType type, const QString &text, const QString &time, const QString &threadId)
{
    // Negative widths pad on the right: the 12 characters of the time fill a column of 14. Widths
    // are minimums, so a long thread id is not cut but shifts the rest of its line.
    QString line = QStringLiteral("%1").arg(time, -14);
    if (!threadId.isEmpty())
        line += QStringLiteral("%1").arg(threadId, -10);
    line += QStringLiteral("%1 ").arg(levelTag(type), -11);
    // Appended rather than passed through arg, so a "%1" inside the message stays as it is.
    line += text;
    return line;
}

void LogFile::write(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (!m_file.isOpen())
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object no thread counts as the main one, and the line carries a
    // thread id.
    const bool mainThread = app && QThread::currentThread() == app->thread();
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString thread = mainThread ? QString()
                                      : QStringLiteral("(%1)").arg(
                                            quintptr(QThread::currentThread()), 0, 16);
    const QByteArray bytes = formatLine(type, text, time, thread).toUtf8() + '\n';
    {
        QMutexLocker lock(&m_mutex);
        // Asked again under the lock, because openFile may have closed the file since the first
        // test.
        if (m_file.isOpen()) {
            m_file.write(bytes);
            // Flushing each line hands it to the system before a crash or the abort below can lose
            // it.
            m_file.flush();
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

bool LogFile::compressLogDir(const QString &archivePath) const
{
    QStringList files;
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    const QFileInfoList candidates = dayFiles(m_folder)
        + QDir(m_folder).entryInfoList({kSessionName}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : candidates) {
        // The archive may itself lie in the log folder under a matching name and must not be
        // packed into itself. Links are skipped, as they are when old logs are removed.
        if (info.isSymLink() || !info.isFile() || info.absoluteFilePath() == archive)
            continue;
        files.append(info.absoluteFilePath());
    }
    // Written beside the target and renamed over it in one step: a failure
    // (a full disk) leaves an earlier archive of that name whole and nothing
    // beside it.
    const QFileInfo target(archive);
    QTemporaryFile written(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!written.open())
        return false;
    // Closing keeps the file and its unique name, so the archiver can open it by that name; until
    // auto-remove is switched off, the destructor deletes it on every early return.
    written.close();
    if (!JlCompress::compressFiles(written.fileName(), files))
        return false;
    // An archive for others to read, as a new file would be.
    written.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther);
    // The short circuit keeps the earlier archive in place unless the sync has succeeded.
    if (!Pxl::syncFileToDisk(written.fileName()) || !Pxl::replaceFileAtomically(written.fileName(), archive))
        return false;
    // After the replacement the content belongs to the archive, so there is no temporary file left
    // to remove.
    written.setAutoRemove(false);
    return true;
}

} // namespace Pxa
