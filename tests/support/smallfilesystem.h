#pragma once

// A small file system of its own for tests of writes that the system refuses:
// a tmpfs of a few hundred KiB mounted on a fresh folder (full when filled,
// or read-only). Mounting needs the right to mount (the super-user in CI);
// where it is missing, mounted() is false and why() says so, and the test
// skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace HalcyraTest {

class SmallFileSystem
{
public:
    enum Mode { Writable, ReadOnly };

    explicit SmallFileSystem(Mode mode = Writable, int kibibytes = 512)
    {
        if (!m_folder.isValid()) {
            m_why = QStringLiteral("no temporary folder to mount on");
            return;
        }
        const QByteArray target = QFile::encodeName(m_folder.path());
        const QByteArray options = QByteArray("size=") + QByteArray::number(kibibytes) + "k";
        unsigned long flags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
        if (mode == ReadOnly)
            flags |= MS_RDONLY;
        if (::mount("tmpfs", target.constData(), "tmpfs", flags, options.constData()) != 0) {
            m_why = QStringLiteral("a tmpfs cannot be mounted here (%1); run as the super-user")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

    // Fills the disk with a file until at most the given number of bytes is
    // left; whether it got there.
    bool fill(qint64 leftBytes = 0)
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(4096, 'x');
        while (freeBytes() > leftBytes) {
            const qint64 chunk = qMin<qint64>(block.size(), qMax<qint64>(1, freeBytes() - leftBytes));
            if (filler.write(block.constData(), chunk) != chunk || !filler.flush())
                break;
        }
        return freeBytes() <= leftBytes;
    }
    // Frees what fill() took.
    bool empty() { return QFile::remove(filePath(QStringLiteral(".filler"))); }

    qint64 freeBytes() const
    {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(m_folder.path()).constData(), &disk) != 0)
            return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace HalcyraTest
