#include "pxa/firmware/firmwarefile.h"

#include <QFile>
#include <QSaveFile>
#include <QtDebug>

#include <algorithm>
#include <limits>

#include "pxa/core/savefiles.h"
#include "pxa/core/bytereader.h"
#include "pxa/core/logcategories.h"
#include "pxa/firmware/abstractbootloaderrepository.h"
#include "pxa/firmware/firmwarecipher.h"
#include "pxa/identity/devicedata.h"

namespace Pxa {

namespace {

const char ImageMarker[] = "\xEF\xBE\xAD\xDE";
constexpr int ImageMarkerAt = 32;

const char *const ProductTags[] = {")QAT", ")JIB", ")ZOR", ")WOZ", ")YEL", ")QOJ"};

QByteArray readAll(const QString &path, bool *opened)
{
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    return *opened ? file.readAll() : QByteArray();
}

} // namespace

FirmwareFile::Identification FirmwareFile::identifyHead(const QByteArray &bytes)
{
    Identification id;
    const QByteArray head = bytes.left(IdentificationLength);
    if (head.size() < HeaderSize)
        return id;
    ByteReader reader(head);
    const QByteArray tag = reader.bytes(4);
    const QByteArray magic = reader.bytes(4);
    if (tag.at(0) == ')' && (magic == ")FWU" || magic == ")FWE")) {
        id.format = magic == ")FWU" ? FWU : FWE;
        for (int kind = QAT; kind <= QOJ; ++kind) {
            if (tag == ProductTags[kind]) {
                id.productKind = kind;
                break;
            }
        }
        return id;
    }
    if (!reader.canRead(ImageMarkerAt + 4 - reader.pos()))
        return id;
    reader.seek(ImageMarkerAt);
    if (reader.bytes(4) == QByteArray(ImageMarker, 4)) {
        id.format = Image;
        // The two pieces are compared as far as the head holds them.
        id.productKind = head.mid(128, 4) == head.mid(132, 4) ? QAT : JIB;
    }
    return id;
}

FirmwareFile::Identification FirmwareFile::identify(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcFirmware).noquote() << "Firmware" << path << "could not be opened.";
        return {};
    }
    const QByteArray head = file.read(IdentificationLength);
    if (head.size() < HeaderSize) {
        qCCritical(lcFirmware) << "Firmware file way too small:" << head.size();
        return {};
    }
    const Identification id = identifyHead(head);
    if (id.format == UnknownFormat)
        qCWarning(lcFirmware) << "No magic header found, file remains unidentified.";
    return id;
}

QByteArray FirmwareFile::firmwareImage(const QString &path, int format, const AbstractBootloaderRepository *repository)
{
    bool opened = false;
    const QByteArray bytes = readAll(path, &opened);
    if (format != FWE)
        return bytes;
    if (!repository || bytes.isEmpty())
        return {};
    return repository->decryptFirmware(bytes);
}

FirmwareFile::Check FirmwareFile::check(const QString &path, const AbstractBootloaderRepository *repository,
                                        int requiredKind)
{
    Check c;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        c.refusal = QStringLiteral("The firmware file could not be opened.");
        return c;
    }
    // Sizes travel as unsigned 32-bit values; the file is read whole into
    // one byte array, so it must also fit one.
    const qint64 limit = std::min<qint64>(std::numeric_limits<quint32>::max(), std::numeric_limits<int>::max() - 64);
    if (file.size() > limit) {
        c.refusal = QStringLiteral("The firmware file is too large.");
        return c;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        c.refusal = QStringLiteral("The firmware file could not be read.");
        return c;
    }
    return checkBytes(bytes, repository, requiredKind);
}

FirmwareFile::Check FirmwareFile::checkBytes(const QByteArray &bytes, const AbstractBootloaderRepository *repository,
                                             int requiredKind)
{
    Check c;
    if (bytes.size() < HeaderSize) {
        c.refusal = QStringLiteral("The firmware file is too small (%1 bytes).").arg(bytes.size());
        return c;
    }
    c.identification = identifyHead(bytes);
    if (c.identification.format == UnknownFormat) {
        c.refusal = QStringLiteral("The file is not a firmware file: no known header was found.");
        return c;
    }
    if (c.identification.productKind == UnknownKind) {
        c.refusal = QStringLiteral("The firmware file names no known product kind.");
        return c;
    }
    if (requiredKind >= 0 && !isFirmwareCompatible(c.identification.productKind, requiredKind)) {
        c.refusal = QStringLiteral("The firmware file is not meant for this kind of device.");
        return c;
    }
    QByteArray image = bytes;
    if (c.identification.format == FWE) {
        QString why;
        image = repository ? repository->decryptFirmware(bytes) : FirmwareCipher::decrypt(bytes, &why);
        if (image.isEmpty()) {
            c.refusal = why.isEmpty() ? QStringLiteral("The enciphered firmware file cannot be deciphered.") : why;
            return c;
        }
    }
    if (c.identification.format != Image && image.size() <= HeaderSize) {
        c.refusal = QStringLiteral("The firmware file holds no firmware after its header.");
        return c;
    }
    c.accepted = true;
    c.image = image;
    return c;
}

bool copyFirmwareWithoutHeader(const QString &sourcePath, const QString &targetPath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly) || source.size() <= FirmwareFile::HeaderSize)
        return false;
    if (!source.seek(FirmwareFile::HeaderSize))
        return false;
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    qint64 written = 0;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
        written += chunk.size();
    }
    if (written == 0) {
        target.cancelWriting();
        return false;
    }
    return commitSaveFile(target);
}

int requiredFirmwareKind(const DeviceData &data, bool serial)
{
    switch (data.deviceTypeId()) {
    case 257:
        return FirmwareFile::QAT;
    case 154:
    case 1025:
        return FirmwareFile::YEL;
    case 176:
        return data.firmwareVersion() < FirmwareVersionNumber(0, 103, 0, 0) ? FirmwareFile::YEL : FirmwareFile::QOJ;
    case 273:
        return data.firmwareVersion() < FirmwareVersionNumber(0, 3, 0, 0) ? FirmwareFile::YEL : FirmwareFile::QOJ;
    default:
        return serial ? FirmwareFile::WOZ : FirmwareFile::ZOR;
    }
}

bool isFirmwareCompatible(int fileKind, int requiredKind)
{
    return fileKind == requiredKind || (requiredKind == FirmwareFile::QOJ && fileKind == FirmwareFile::YEL);
}

} // namespace Pxa
