#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace Pxl {

// A database file that is only read, opened without creating anything beside
// it. SQLite reads a file in write-ahead-log mode through a shared-memory
// index ("-shm") that it creates beside the file when none is there, even for
// a read-only open. Such a file is opened immutable when its log holds
// nothing; when the log holds commits, a copy of the file and its log in a
// temporary folder of its own is read instead (the copy lives as long as this
// object). Other files are opened read-only in place.
class ReadOnlySource
{
public:
    explicit ReadOnlySource(const QString &path);
    ~ReadOnlySource();
    ReadOnlySource(const ReadOnlySource &) = delete;
    ReadOnlySource &operator=(const ReadOnlySource &) = delete;

    // The "file:" URI to open or attach (a bound value; the connection needs
    // the URI option); empty when a needed copy could not be made.
    QString uri() const { return m_uri; }
    // Why the URI is empty.
    QString error() const { return m_error; }

private:
    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_uri;
    QString m_error;
};

} // namespace Pxl
