#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace Pxa {

// A temporary folder of this process, "<application name>-XXXXXX" in the
// system's temporary folder, that carries a lock naming its owner. The folder
// goes with the object; when the process is killed first, a later start of
// the program removes it (removeAbandoned), while the folders of processes
// that still run keep their lock and stay.
class OwnedTemporaryDir
{
public:
    OwnedTemporaryDir();
    ~OwnedTemporaryDir();
    OwnedTemporaryDir(const OwnedTemporaryDir &) = delete;
    OwnedTemporaryDir &operator=(const OwnedTemporaryDir &) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // The name of the owner's lock inside the folder.
    static QString lockName();
    // Removes the folders "<application name>-XXXXXX" of the current user in
    // the folder (the system's temporary folder when empty) whose owner no
    // longer runs; returns how many were removed. Folders without a lock, of
    // other users or of running processes are left alone.
    static int removeAbandoned(const QString &folder = QString());

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Pxa
