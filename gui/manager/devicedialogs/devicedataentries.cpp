/*
 * Builds and edits the raw byte entries that describe a device. The builders start from a
 * zero-filled header and return a complete entry, while the model information accessors work on a
 * buffer supplied by the caller. Those accessors go through four bounds-checked helpers, so a
 * field outside the buffer reads as zero or empty and a write to it changes nothing.
 */
#include "manager/devicedialogs/devicedataentries.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cstring>

#include "pxa/crypto/cryptosettings.h"

namespace DeviceDataEntries {

namespace {

// The fields follow each other without gaps: 2 + 24 = 26 for the model id, and 32 + 18 = 50, the
// full entry size. Widening one shifts the rest.
constexpr int ModelNameAt = 2;
constexpr int ModelIdAt = 26;
constexpr int SerialFlagsAt = 28;
constexpr int SerialNumberAt = 30;
constexpr int SerialTextAt = 32;

QByteArray header(int type, int size)
{
    QByteArray entry(size, '\0');
    entry[0] = char(type);
    entry[1] = char(size);
    return entry;
}

quint16 u16At(const QByteArray &entry, int offset)
{
    if (offset + 2 > entry.size())
        return 0;
    return qFromLittleEndian<quint16>(entry.constData() + offset);
}

void putU16(QByteArray &entry, int offset, quint16 value)
{
    if (offset + 2 <= entry.size())
        qToLittleEndian(value, entry.data() + offset);
}

// Latin-1 text of at most width bytes, ending at the first zero byte.
QString textAt(const QByteArray &entry, int offset, int width)
{
    // Without this check the remaining length could go negative and become a huge count for
    // memchr().
    if (offset >= entry.size())
        return QString();
    const int available = qMin(width, entry.size() - offset);
    const char *text = entry.constData() + offset;
    const void *nul = std::memchr(text, 0, size_t(available));
    const int length = nul ? int(static_cast<const char *>(nul) - text) : available;
    return QString::fromLatin1(text, length);
}

void putText(QByteArray &entry, int offset, int width, const QString &text)
{
    if (offset + width > entry.size())
        return;
    const QByteArray bytes = text.toLatin1().left(width);
    // Clearing the whole field first keeps the tail of a longer old text from showing behind a
    // shorter new one.
    std::memset(entry.data() + offset, 0, size_t(width));
    std::memcpy(entry.data() + offset, bytes.constData(), size_t(bytes.size()));
}

} // namespace

QByteArray systemVendorData(quint32 hardwareOptions, quint16 deviceTypeId, quint16 pcbSerial, quint8 vendorId)
{
    QByteArray entry = header(SystemVendorDataType, SystemVendorDataSize);
    // The entry is 18 bytes long, so these fixed offsets need no bounds check; bytes 11 to 17 stay
    // zero.
    qToLittleEndian(hardwareOptions, entry.data() + 2);
    qToLittleEndian(deviceTypeId, entry.data() + 6);
    qToLittleEndian(pcbSerial, entry.data() + 8);
    entry[10] = char(vendorId);
    return entry;
}

QByteArray pinDigest(const QString &pin)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The PIN goes in before the salt; swapping them gives a different digest.
    hash.addData(pin.toLatin1());
    hash.addData(Pxa::CryptoSettings::pinSalt());
    return hash.result().left(PinDigestSize);
}

QByteArray pinEntry(quint8 flags, const QString &pin)
{
    QByteArray entry = header(PinType, PinSize);
    entry[2] = char(flags);
    // The digest fills bytes 6 to 13, so replacing eight bytes with eight keeps the length at 14.
    if (!pin.isEmpty())
        entry.replace(6, PinDigestSize, pinDigest(pin));
    return entry;
}

QString modelName(const QByteArray &entry)
{
    return textAt(entry, ModelNameAt, ModelNameWidth);
}

void setModelName(QByteArray &entry, const QString &name)
{
    putText(entry, ModelNameAt, ModelNameWidth, name);
}

quint16 modelId(const QByteArray &entry)
{
    return u16At(entry, ModelIdAt);
}

void setModelId(QByteArray &entry, quint16 id)
{
    putU16(entry, ModelIdAt, id);
}

bool hasVendorSerialNumber(const QByteArray &entry)
{
    return entry.size() > SerialFlagsAt && (quint8(entry.at(SerialFlagsAt)) & 0x01);
}

quint16 vendorSerialNumber(const QByteArray &entry)
{
    return u16At(entry, SerialNumberAt);
}

void setVendorSerialNumber(QByteArray &entry, quint16 serial)
{
    // Writes the number only and leaves the validity bit in the serial flags as it is.
    putU16(entry, SerialNumberAt, serial);
}

QString vendorSerialText(const QByteArray &entry)
{
    return textAt(entry, SerialTextAt, VendorSerialTextWidth);
}

void setVendorSerialText(QByteArray &entry, const QString &text)
{
    putText(entry, SerialTextAt, VendorSerialTextWidth, text);
}

} // namespace DeviceDataEntries
