#include "pxl/db/readonlysource.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "pxl/db/sqlhelpers.h"

namespace Pxl {

namespace {

// Header bytes 18 and 19 (read and write format) are 2 in write-ahead-log mode.
bool inWriteAheadLogMode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayLiteral("SQLite format 3")) && header.at(18) == 2
        && header.at(19) == 2;
}

} // namespace

ReadOnlySource::ReadOnlySource(const QString &path)
{
    const QString log = path + QStringLiteral("-wal");
    if (!inWriteAheadLogMode(path) || QFileInfo::exists(path + QStringLiteral("-shm"))) {
        m_uri = readOnlyDatabaseUri(path);
        return;
    }
    const QFileInfo logInfo(log);
    if (!logInfo.exists() || logInfo.size() == 0) {
        // Nothing in a log: the file alone holds the database.
        m_uri = readOnlyDatabaseUri(path) + QStringLiteral("&immutable=1");
        return;
    }
    m_copy = std::make_unique<QTemporaryDir>();
    const QString copy = m_copy->isValid() ? m_copy->filePath(QStringLiteral("source")) : QString();
    if (copy.isEmpty() || !QFile::copy(path, copy) || !QFile::copy(log, copy + QStringLiteral("-wal"))) {
        m_error = QStringLiteral("%1 and its log could not be copied for reading").arg(path);
        m_copy.reset();
        return;
    }
    m_uri = readOnlyDatabaseUri(copy);
}

ReadOnlySource::~ReadOnlySource() = default;

} // namespace Pxl
