#pragma once

// Helpers for tests of code that writes into folders: the files a folder
// holds, and a disk that is full.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace HalcyraTest {

// Every file below the folder, hidden ones and links too, relative to it and
// sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// While it lives, no file of the process may grow beyond the limit: writes
// fail as on a full disk (also for the super-user, whom permissions do not
// stop).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

// While it lives, a small file system of its own (a tmpfs of the given size
// mounted on a temporary folder) filled up to the last byte by one file,
// "filler": whatever is written into it fails with "No space left on device",
// while folders and empty files can still be made. Mounting needs the
// super-user; where it is not allowed, mounted() is false and skipReason()
// says why. The file system goes with the object.
class FullTmpfs
{
public:
    explicit FullTmpfs(const QString &size = QStringLiteral("3m"))
    {
        if (!m_folder.isValid()) {
            m_skipReason = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("/bin/mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                   QStringLiteral("size=%1").arg(size), QStringLiteral("tmpfs"),
                                                   m_folder.path()});
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_skipReason = QStringLiteral("mounting a tmpfs is not allowed here: %1")
                               .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed());
            return;
        }
        m_mounted = true;
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_skipReason = QStringLiteral("the tmpfs cannot be filled: %1").arg(filler.errorString());
            return;
        }
        const QByteArray block(64 * 1024, '\0');
        while (filler.write(block) == block.size()) {
        }
        // The last bytes that a block did not fit.
        while (filler.write(block.left(512)) > 0) {
        }
        m_full = true;
    }
    ~FullTmpfs()
    {
        if (!m_mounted)
            return;
        QProcess umount;
        umount.start(QStringLiteral("/bin/umount"), {QStringLiteral("-l"), m_folder.path()});
        umount.waitForFinished(30000);
    }
    FullTmpfs(const FullTmpfs &) = delete;
    FullTmpfs &operator=(const FullTmpfs &) = delete;

    bool mounted() const { return m_mounted && m_full; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_folder.path(); }
    QString path(const QString &relative) const { return m_folder.filePath(relative); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    bool m_full = false;
    QString m_skipReason;
};

} // namespace HalcyraTest
