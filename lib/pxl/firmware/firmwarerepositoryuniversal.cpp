/*
 * Turns the file names of two folders into lookup tables at construction, without opening the
 * files, and answers device queries from those tables. A name that breaks its scheme is logged and
 * skipped. Queries first reduce the device to a key or bootloader type, so file names must carry
 * the reduced numbers rather than those the device reports. Ordinary firmware keeps one file per
 * key, while bootloaders keep each version found.
 */
#include "pxl/firmware/firmwarerepositoryuniversal.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

#include "pxa/core/logcategories.h"
#include "pxa/firmware/firmwarecipher.h"
#include "pxa/identity/devicedata.h"

namespace Pxl {

using Pxa::FirmwareVersionNumber;
using Pxa::lcFirmware;

namespace {

// Captures the type and the version: "amp-t12-v3.plib" gives 12 and 3. The pattern is not
// anchored, so the name part may hold further hyphens.
const char PresetLibPattern[] = "\\w+\\-t(\\d+)-v(\\d+)\\.plib";

// Vendors whose devices take the firmware filed under vendor 1.
bool usesVendorOneFirmware(quint8 vendor)
{
    // A vendor missing from this list, such as 9 or 18, keeps its own number in firmwareKey().
    static const quint8 ids[] = {5,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 19,
                                 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33};
    for (quint8 id : ids) {
        if (id == vendor)
            return true;
    }
    return false;
}

bool sameRelease(const FirmwareVersionNumber &a, const FirmwareVersionNumber &b)
{
    return a.major() == b.major() && a.minor() == b.minor() && a.patch() == b.patch();
}

} // namespace

FirmwareRepositoryUniversal::FirmwareRepositoryUniversal(const QString &firmwareFolder, const QString &presetLibFolder,
                                                         QObject *parent)
    : QObject(parent), m_firmwareFolder(firmwareFolder), m_presetLibFolder(presetLibFolder)
{
    // An empty path names no folder (QDir would take it for the current one).
    if (!firmwareFolder.isEmpty() && m_firmwareFolder.exists()) {
        // The listing has no defined order, so the choice between several firmware files for one
        // key must rest on comparing versions, not on which comes first.
        const QFileInfoList files = m_firmwareFolder.entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo &file : files)
            indexFirmwareFolderFile(file);
    }
    if (!presetLibFolder.isEmpty() && m_presetLibFolder.exists()) {
        const QFileInfoList files = m_presetLibFolder.entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo &file : files)
            indexPresetLibFile(file);
    }
}

void FirmwareRepositoryUniversal::indexFirmwareFolderFile(const QFileInfo &file)
{
    const QStringList parts = file.completeBaseName().split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() < 4 || file.suffix().toLower() != QLatin1String("sfwu")) {
        qCWarning(lcFirmware).noquote()
            << "Firmware file" << file.fileName()
            << "misses at least one part of naming scheme \"<name>-<vendorId>-<variantId>-v<version>.sfwu\". Ignoring.";
        return;
    }
    // The parts are taken from the end, so the leading name may itself contain hyphens.
    const QString versionPart = parts.at(parts.size() - 1).trimmed();
    const QString variantPart = parts.at(parts.size() - 2).trimmed();
    const QString vendorPart = parts.at(parts.size() - 3).trimmed();

    const bool bootloader = vendorPart == QLatin1String("bl");
    bool variantOk = false;
    const int variant = variantPart.toInt(&variantOk, 10);
    QString vendorDigits = vendorPart;
    // The prefix is optional because the vendor is hexadecimal either way: "0x1A" and "1A" both
    // mean 26.
    if (vendorDigits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        vendorDigits = vendorDigits.mid(2);
    bool vendorOk = false;
    const uint vendor = vendorDigits.toUInt(&vendorOk, 16);
    // The first-character test rejects a sign, which toUInt() would otherwise accept as in "+5".
    // The range limits also guarantee that the value fits the quint8 of the key.
    vendorOk = vendorOk && !vendorDigits.isEmpty() && vendorDigits.at(0).isLetterOrNumber() && vendor >= 1
               && vendor <= 254;
    const bool hasV = versionPart.startsWith(QLatin1Char('v'), Qt::CaseInsensitive);
    const FirmwareVersionNumber version = hasV ? FirmwareVersionNumber(versionPart.mid(1)) : FirmwareVersionNumber();

    // These conditions hold for both kinds of file. The vendor is tested later, since "bl" in its
    // place is not a number.
    if (variantOk && hasV && version.isValid()) {
        if (bootloader) {
            qCDebug(lcFirmware).noquote() << "Indexing bootloader file" << file.fileName() << "(Version:"
                                          << version.toString() << ", typeId:" << variant << ")";
            // The two bootloader tables must be filled together: bootloaderPath() finds a version
            // in one and uses it with the type to look up the path in the other.
            m_bootloaderFiles.insert(qMakePair(variant, version), file.absoluteFilePath());
            m_bootloaderVersions.insert(variant, version);
            return;
        }
        if (vendorOk) {
            const FirmwareKey key{quint8(vendor), variant};
            if (m_firmwareFiles.contains(key)) {
                qCWarning(lcFirmware).noquote() << "Found surplus firmware file for vendorId=" << vendorPart
                                                << ", variantId=" << variant
                                                << "... using the one with highest version number";
                // Only a strictly higher stored version keeps its place, so of two files with
                // equal versions the one indexed later wins.
                if (m_firmwareVersions.value(key) > version)
                    return;
            }
            qCDebug(lcFirmware).noquote() << "Indexing firmware file" << file.fileName() << "(Version:"
                                          << version.toString() << ", vendorId:" << vendorPart
                                          << ", variantId:" << variant << ")";
            // Path and version are replaced together, so firmwarePath() and availableVersion()
            // describe the same file.
            m_firmwareFiles.insert(key, file.absoluteFilePath());
            m_firmwareVersions.insert(key, version);
            return;
        }
    }
    qCWarning(lcFirmware).noquote()
        << "Firmware file" << file.fileName()
        << "doesn't obey naming scheme \"<name>-<vendorId>-<firmwareId>-v<version>.sfwu\". Ignoring.";
}

void FirmwareRepositoryUniversal::indexPresetLibFile(const QFileInfo &file)
{
    static const QRegularExpression pattern(QString::fromLatin1(PresetLibPattern),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(file.fileName());
    bool typeOk = false;
    bool versionOk = false;
    // Matching ensures digits but not that they fit the integer types. A number that overflows
    // leaves its flag false and the file is ignored, just like a name that does not match.
    const unsigned int type = match.hasMatch() ? match.captured(1).toUInt(&typeOk, 10) : 0;
    const int version = match.hasMatch() ? match.captured(2).toInt(&versionOk, 10) : 0;
    if (!typeOk || !versionOk) {
        qCWarning(lcFirmware).noquote() << "PresetLib file" << file.fileName() << "does not match pattern"
                                        << pattern.pattern() << ". Ignoring.";
        return;
    }
    qCDebug(lcFirmware).noquote() << "Indexing PresetLIb file" << file.fileName() << "version =" << version;
    m_presetLibs.insert(type, version);
}

FirmwareRepositoryUniversal::FirmwareKey FirmwareRepositoryUniversal::firmwareKey(const Pxa::DeviceData &data)
{
    const quint8 vendor = data.vendorId().value();
    FirmwareKey key;
    key.vendorKey = usesVendorOneFirmware(vendor) ? 1 : vendor;
    const Pxa::DeviceTypeId type = data.deviceTypeId();
    // The offset keeps device types that share a vendor and variant apart. Vendor 6 with type 176
    // and variant 2 gives vendor key 1 and model key 202; with type 273 the model key is 102, and
    // with most other types 3. A firmware file must carry these resulting numbers in its name.
    const int offset = (type == 154 || type == 176) ? 200 : type == 273 ? 100 : 1;
    key.modelKey = int(data.firmwareVariant()) + offset;
    return key;
}

// Maps device types that share a bootloader to the type number used in the bootloader file names:
// 140 becomes 135 and 176 becomes 273. Types 134 and 154 are left out of the ranges and keep their
// own number.
int FirmwareRepositoryUniversal::bootloaderTypeId(const Pxa::DeviceData &data)
{
    const int type = data.deviceTypeId();
    if ((type >= 128 && type <= 133) || (type >= 135 && type <= 153) || (type >= 155 && type <= 157))
        return 135;
    if (type == 176 || type == 273)
        return 273;
    return type;
}

QString FirmwareRepositoryUniversal::firmwarePath(const Pxa::DeviceData &data) const
{
    return m_firmwareFiles.value(firmwareKey(data));
}

FirmwareVersionNumber FirmwareRepositoryUniversal::availableVersion(const Pxa::DeviceData &data) const
{
    return m_firmwareVersions.value(firmwareKey(data), FirmwareVersionNumber());
}

// Looks at ordinary firmware only; indexed bootloaders or preset libraries do not make the
// repository non-empty.
bool FirmwareRepositoryUniversal::isEmpty() const
{
    return m_firmwareFiles.isEmpty();
}

QPair<bool, int> FirmwareRepositoryUniversal::presetLibVersion(unsigned int typeNumber) const
{
    // The flag separates a missing library from one whose version is 0.
    const auto it = m_presetLibs.constFind(typeNumber);
    return it == m_presetLibs.constEnd() ? qMakePair(false, 0) : qMakePair(true, it.value());
}

bool FirmwareRepositoryUniversal::needsBootloaderUpdate(const Pxa::DeviceData &data,
                                                        const FirmwareVersionNumber &required,
                                                        const FirmwareVersionNumber &current) const
{
    // Any difference in the first three numbers asks for an update, also when the current version
    // is the newer one and even when no matching file is indexed.
    if (!sameRelease(required, current))
        return true;
    const QList<FirmwareVersionNumber> versions = m_bootloaderVersions.values(bootloaderTypeId(data));
    for (const FirmwareVersionNumber &v : versions) {
        if (sameRelease(v, required) && v > current)
            return true;
    }
    return false;
}

QString FirmwareRepositoryUniversal::bootloaderPath(const Pxa::DeviceData &data,
                                                    const FirmwareVersionNumber &version) const
{
    const int typeId = bootloaderTypeId(data);
    const QList<FirmwareVersionNumber> versions = m_bootloaderVersions.values(typeId);
    for (const FirmwareVersionNumber &v : versions) {
        // The last number of the requested version is ignored, so the path is looked up with the
        // indexed version v, which is the one stored in the key.
        if (sameRelease(v, version))
            return m_bootloaderFiles.value(qMakePair(typeId, v));
    }
    return {};
}

QByteArray FirmwareRepositoryUniversal::decryptFirmware(const QByteArray &fileBytes) const
{
    // Works on the bytes passed in and consults none of the indexes.
    return Pxa::FirmwareCipher::decrypt(fileBytes);
}

} // namespace Pxl
