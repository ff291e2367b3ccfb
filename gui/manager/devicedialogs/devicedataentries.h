#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The typed entries of a device's data elements that the device dialogs send:
// the system vendor data entry (type 2), the model information entry (type 4)
// and the PIN entry (type 10). Each starts with a type byte and a length byte
// that counts the header; numbers are little-endian. Entries go to the device
// as the raw bytes of a set-device-data request, with the component byte 255
// for types 2 and 10 and the component's index for type 4.
namespace DeviceDataEntries {

enum EntryType {
    SystemVendorDataType = 2,
    ModelInfoType = 4,
    PinType = 10,
};

constexpr int SystemVendorDataSize = 18;
constexpr int ModelInfoSize = 50;
constexpr int PinSize = 14;
constexpr int PinDigestSize = 8;
constexpr int ModelNameWidth = 24;
constexpr int VendorSerialTextWidth = 18;
// The component byte of entries meant for the device as a whole.
constexpr quint8 WholeDevice = 255;

// What a PIN entry asks of the device: bit 0 the entry carries a PIN setting,
// bit 1 a screen-lock state, bit 2 PIN protection on, bit 3 screen locked.
enum PinFlags : quint8 {
    SetPin = 5,
    SetPinAndLock = 15,
    RemovePin = 3,
    LockScreen = 10,
    UnlockScreen = 2,
};

// 18 bytes: flags at 2, device type id at 6, PCB serial at 8, vendor id at 10.
QByteArray systemVendorData(quint32 hardwareOptions, quint16 deviceTypeId, quint16 pcbSerial, quint8 vendorId);

// The first 8 bytes of SHA-256 over the PIN's digits as Latin-1 followed by
// the PIN salt of the crypto settings.
QByteArray pinDigest(const QString &pin);
// 14 bytes: flags at 2, the digest of the PIN at 6 (zero for an empty PIN).
QByteArray pinEntry(quint8 flags, const QString &pin = QString());

// Fields of a 50-byte model information entry (the model name at 2, the model
// id at 26, the serial flags at 28, the numeric vendor serial at 30 and the
// vendor serial text at 32). Readers of a shorter buffer answer zero values.
QString modelName(const QByteArray &entry);
// Latin-1, cut to 24 bytes and padded with zero bytes; a name of 24
// characters keeps no terminating zero.
void setModelName(QByteArray &entry, const QString &name);
quint16 modelId(const QByteArray &entry);
void setModelId(QByteArray &entry, quint16 id);
// Bit 0 of the serial flags: the numeric vendor serial is valid.
bool hasVendorSerialNumber(const QByteArray &entry);
quint16 vendorSerialNumber(const QByteArray &entry);
void setVendorSerialNumber(QByteArray &entry, quint16 serial);
QString vendorSerialText(const QByteArray &entry);
// Latin-1, at most 18 bytes, padded with zero bytes.
void setVendorSerialText(QByteArray &entry, const QString &text);

} // namespace DeviceDataEntries
