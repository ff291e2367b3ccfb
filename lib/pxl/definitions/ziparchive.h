#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QuaZip;

namespace Pxl {

// Zip archives of speaker definitions. Archives come from outside: an entry
// is opened by its exact name and read only when it is not larger than the
// caller's cap, so a forged size never makes the program allocate more.

constexpr qint64 ZipDocumentCap = qint64(16) << 20;
constexpr qint64 ZipMeasurementCap = qint64(256) << 20;

// The whole entry. Throws Pxa::ConfigurationError with the entry name as
// subject and "cannot be opened" when the archive or the entry cannot be
// read, and "is larger than <cap> bytes" when it holds more than maxBytes.
QByteArray readFileFromZip(const QString &archivePath, const QString &entryName,
                           qint64 maxBytes = ZipMeasurementCap);

// The archive opened for unzipping, for reading several entries: a file of
// at most maxInMemory bytes is read whole with one read and unzipped from
// memory (no seek and read of the file per record), a larger one from the
// file. Null when it cannot be opened.
constexpr qint64 ZipInMemoryCap = qint64(1) << 20;
std::shared_ptr<QuaZip> openZipArchive(const QString &archivePath, qint64 maxInMemory = ZipInMemoryCap);

// The same from an archive opened for unzipping (it stays open).
QByteArray readFileFromZip(QuaZip &zip, const QString &entryName, qint64 maxBytes = ZipMeasurementCap);

// The same for the archive's current entry (named entryName in errors).
QByteArray readCurrentZipEntry(QuaZip &zip, const QString &entryName, qint64 maxBytes = ZipMeasurementCap);

// The uncompressed size that the current entry of an archive opened for
// unzipping states (only the entry's record is read: no name, extra field,
// comment or date); false when it cannot be read.
bool zipCurrentEntrySize(QuaZip &zip, quint64 *size);

// Whether the archive can be opened and holds the entry (case-sensitive).
bool zipHasEntry(const QString &archivePath, const QString &entryName);

// The names of the archive's entries; empty when it cannot be opened.
QStringList zipEntryNames(const QString &archivePath);

// Writes the entries, in order, as a new archive that replaces the file only
// once it is written whole. False with the reason in *error otherwise.
bool writeZipArchive(const QString &path, const QVector<QPair<QString, QByteArray>> &entries,
                     QString *error = nullptr);

} // namespace Pxl
