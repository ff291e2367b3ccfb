#pragma once

#include <QByteArray>
#include <QHash>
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

// An archive opened once for reading several entries. Its directory is read
// in one pass when it opens; an entry is then found by its name at once,
// without reading the directory again (a directory of many entries, or of
// records padded with long extra fields, is walked once per archive, not once
// per entry). Where two entries have one name, the first counts.
class ZipArchive
{
public:
    explicit ZipArchive(std::shared_ptr<QuaZip> zip);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Whether the archive holds the entry (case-sensitive).
    bool contains(const QString &entryName) const;
    // Makes the entry the archive's current one (for readCurrentZipEntry or
    // a QuaZipFile); false when there is no such entry.
    bool select(const QString &entryName);
    QuaZip &zip() { return *m_zip; }

private:
    struct Position
    {
        quint64 directoryOffset = 0;
        quint64 fileNumber = 0;
    };
    std::shared_ptr<QuaZip> m_zip;
    QHash<QString, Position> m_entries;
};

// The archive opened for unzipping, for reading several entries: a file of
// at most maxInMemory bytes is read whole with one read and unzipped from
// memory (no seek and read of the file per record), a larger one from the
// file. Null when it cannot be opened.
constexpr qint64 ZipInMemoryCap = qint64(1) << 20;
std::shared_ptr<ZipArchive> openZipArchive(const QString &archivePath, qint64 maxInMemory = ZipInMemoryCap);

// The same from an archive opened for reading several entries.
QByteArray readFileFromZip(ZipArchive &archive, const QString &entryName, qint64 maxBytes = ZipMeasurementCap);

// The same for the archive's current entry (named entryName in errors).
QByteArray readCurrentZipEntry(QuaZip &zip, const QString &entryName, qint64 maxBytes = ZipMeasurementCap);

// The uncompressed size that the current entry of an archive opened for
// unzipping states (only the entry's record is read: no name, extra field,
// comment or date); false when it cannot be read.
bool zipCurrentEntrySize(QuaZip &zip, quint64 *size);

// The names of the archive's entries; empty when it cannot be opened.
QStringList zipEntryNames(const QString &archivePath);

// Writes the entries, in order, as a new archive that replaces the file only
// once it is written whole. False with the reason in *error otherwise.
bool writeZipArchive(const QString &path, const QVector<QPair<QString, QByteArray>> &entries,
                     QString *error = nullptr);

} // namespace Pxl
