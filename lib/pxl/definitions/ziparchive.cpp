#include "pxl/definitions/ziparchive.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <QSaveFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <unzip.h>

#include "pxa/core/savefiles.h"
#include "pxa/core/exception.h"

namespace Pxl {

namespace {

[[noreturn]] void zipEntryCannotBeOpened(const QString &entryName)
{
    throw Pxa::ConfigurationError(entryName, QStringLiteral("cannot be opened"));
}

bool zipArchiveFail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The bytes of an archive as a random-access device. Unlike QBuffer it keeps
// QIODevice's read buffer, so the unzipper's many reads of a few bytes each
// are served from it, as from a file, only without system calls.
class ArchiveBytesDevice : public QIODevice
{
public:
    explicit ArchiveBytesDevice(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

    bool seek(qint64 position) override
    {
        if (position < 0 || position > m_bytes.size() || !QIODevice::seek(position))
            return false;
        m_offset = position;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_bytes.size()) - m_offset);
        if (n <= 0)
            return 0;
        memcpy(data, m_bytes.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    // Where the next readData starts (QIODevice may have read ahead of pos()).
    qint64 m_offset = 0;
};

// An archive unzipped from its bytes; the device lives as long as the archive.
struct InMemoryZip
{
    explicit InMemoryZip(QByteArray archive)
        : device(std::move(archive))
        , zip(&device)
    {
    }

    ArchiveBytesDevice device;
    QuaZip zip;
};

} // namespace

ZipArchive::ZipArchive(std::shared_ptr<QuaZip> zip)
    : m_zip(std::move(zip))
{
    // One pass over the directory. A damaged record ends it: the entries
    // before it can be read, as when each is looked for from the start.
    unzFile unz = m_zip->getUnzFile();
    for (bool more = m_zip->goToFirstFile(); more; more = m_zip->goToNextFile()) {
        unz64_file_pos position;
        if (unzGetFilePos64(unz, &position) != UNZ_OK)
            break;
        const QString name = m_zip->getCurrentFileName();
        if (!m_entries.contains(name))
            m_entries.insert(name, {quint64(position.pos_in_zip_directory), quint64(position.num_of_file)});
    }
    // QuaZip opens an entry only while it knows of a current one; the
    // positions set below are the unzipper's own.
    m_zip->goToFirstFile();
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::contains(const QString &entryName) const
{
    return m_entries.contains(entryName);
}

bool ZipArchive::select(const QString &entryName)
{
    const auto found = m_entries.constFind(entryName);
    if (found == m_entries.constEnd())
        return false;
    unz64_file_pos position;
    position.pos_in_zip_directory = ZPOS64_T(found->directoryOffset);
    position.num_of_file = ZPOS64_T(found->fileNumber);
    return unzGoToFilePos64(m_zip->getUnzFile(), &position) == UNZ_OK;
}

std::shared_ptr<ZipArchive> openZipArchive(const QString &archivePath, qint64 maxInMemory)
{
    QFile file(archivePath);
    // Read whole in one go: no buffer of QIODevice's own in between.
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && file.size() <= maxInMemory) {
        const qint64 size = file.size();
        QByteArray bytes(int(size), Qt::Uninitialized);
        char more = 0;
        // A file that is not all there or grew meanwhile is read from the file.
        if (file.read(bytes.data(), size) == size && file.read(&more, 1) == 0) {
            file.close();
            auto archive = std::make_shared<InMemoryZip>(std::move(bytes));
            if (!archive->zip.open(QuaZip::mdUnzip))
                return nullptr;
            return std::make_shared<ZipArchive>(std::shared_ptr<QuaZip>(archive, &archive->zip));
        }
        file.close();
    }
    auto zip = std::make_shared<QuaZip>(archivePath);
    if (!zip->open(QuaZip::mdUnzip))
        return nullptr;
    return std::make_shared<ZipArchive>(std::move(zip));
}

QByteArray readFileFromZip(const QString &archivePath, const QString &entryName, qint64 maxBytes)
{
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entryName, QuaZip::csSensitive))
        zipEntryCannotBeOpened(entryName);
    return readCurrentZipEntry(zip, entryName, maxBytes);
}

QByteArray readFileFromZip(ZipArchive &archive, const QString &entryName, qint64 maxBytes)
{
    if (!archive.select(entryName))
        zipEntryCannotBeOpened(entryName);
    return readCurrentZipEntry(archive.zip(), entryName, maxBytes);
}

QByteArray readCurrentZipEntry(QuaZip &zip, const QString &entryName, qint64 maxBytes)
{
    quint64 size = 0;
    if (!zipCurrentEntrySize(zip, &size))
        zipEntryCannotBeOpened(entryName);
    const auto tooLarge = [maxBytes] { return QStringLiteral("is larger than %1 bytes").arg(maxBytes); };
    if (qint64(size) > maxBytes || size > quint64(maxBytes))
        throw Pxa::ConfigurationError(entryName, tooLarge());
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        zipEntryCannotBeOpened(entryName);
    // The stored size may lie: read at most one byte past the cap.
    QByteArray bytes;
    bytes.reserve(int(size));
    char block[65536];
    while (true) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0) {
            file.close();
            zipEntryCannotBeOpened(entryName);
        }
        if (n == 0)
            break;
        if (qint64(bytes.size()) + n > maxBytes) {
            file.close();
            throw Pxa::ConfigurationError(entryName, tooLarge());
        }
        bytes.append(block, int(n));
    }
    file.close();
    // A damaged entry fails its CRC check when it is closed.
    if (file.getZipError() != UNZ_OK)
        zipEntryCannotBeOpened(entryName);
    return bytes;
}

bool zipCurrentEntrySize(QuaZip &zip, quint64 *size)
{
    unz_file_info64 info;
    if (!zip.isOpen() || unzGetCurrentFileInfo64(zip.getUnzFile(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    *size = info.uncompressed_size;
    return true;
}

QStringList zipEntryNames(const QString &archivePath)
{
    QuaZip zip(archivePath);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

bool writeZipArchive(const QString &path, const QVector<QPair<QString, QByteArray>> &entries, QString *error)
{
    QBuffer buffer;
    {
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            return zipArchiveFail(error, QStringLiteral("cannot create the archive"));
        for (const auto &entry : entries) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
                return zipArchiveFail(error, QStringLiteral("cannot add %1").arg(entry.first));
            const bool written = file.write(entry.second) == entry.second.size();
            file.close();
            if (!written || file.getZipError() != ZIP_OK)
                return zipArchiveFail(error, QStringLiteral("cannot write %1").arg(entry.first));
        }
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            return zipArchiveFail(error, QStringLiteral("cannot finish the archive"));
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return zipArchiveFail(error, out.errorString());
    if (out.write(buffer.data()) != buffer.data().size())
        return zipArchiveFail(error, out.errorString());
    if (!Pxa::commitSaveFile(out))
        return zipArchiveFail(error, out.errorString());
    return true;
}

} // namespace Pxl
