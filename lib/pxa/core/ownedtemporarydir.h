#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace Pxa {

// A temporary folder of this process, "<prefix>-XXXXXX" in the system's
// temporary folder (the prefix is the application's name unless one is
// given), that carries a lock naming its owner. The folder goes with the
// object; when the process is killed first, a later start of the program
// removes it (removeAbandoned), while the folders of processes that still run
// keep their lock and stay.
class OwnedTemporaryDir
{
public:
    explicit OwnedTemporaryDir(const QString &prefix = QString());
    ~OwnedTemporaryDir();
    OwnedTemporaryDir(const OwnedTemporaryDir &) = delete;
    OwnedTemporaryDir &operator=(const OwnedTemporaryDir &) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // The name of the owner's lock inside the folder.
    static QString lockName();
    // Removes the folders "<prefix>-XXXXXX" of the current user in the folder
    // (the system's temporary folder when empty) whose owner no longer runs,
    // for each of the prefixes (the application's name when none are given);
    // returns how many were removed. Folders without a lock, of other users or
    // of running processes are left alone.
    static int removeAbandoned(const QString &folder = QString(), const QStringList &prefixes = QStringList());

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Pxa
