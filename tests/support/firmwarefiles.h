#pragma once

#include <QByteArray>
#include <QString>

// Small firmware, bootloader and preset-library files made from the file
// formats, for tests of identification, the repository and uploads.
namespace FirmwareFiles {

// ")QAT", ")JIB", ")ZOR", ")WOZ", ")YEL", ")QOJ" for kinds 0 to 5.
QByteArray productTag(int kind);

// Tag, ")FWU", then the firmware proper.
QByteArray fwu(const QByteArray &tag, const QByteArray &firmware);

// Tag, ")FWE", the flags word (little-endian), 6 zero bytes, the 32-byte
// header constant, then the firmware enciphered with AES-256-CBC and PKCS#7
// padding under the key, with the constant's first 16 bytes as IV. The
// cipher is OpenSSL's, called here directly.
QByteArray fwe(const QByteArray &tag, const QByteArray &firmware, const QByteArray &key,
               const QByteArray &headerConstant, quint16 flags = 0);
// The same with the program's configured key and header constant.
QByteArray fwe(const QByteArray &tag, const QByteArray &firmware, quint16 flags = 0);

// A raw firmware image of the given size (at least 36 bytes) with the marker
// EF BE AD DE at bytes 32-35; the 4 bytes at 128 and 132 (where present)
// are equal for kind 0 and differ for kind 1.
QByteArray image(int size, int kind);

// Writes the bytes to folder/name and answers the path; an empty string when
// writing fails.
QString write(const QString &folder, const QString &name, const QByteArray &bytes);

// "<name>-bl-<typeId>-v<version>.sfwu" holding a small FWU file.
QString writeBootloader(const QString &folder, int typeId, const QString &version);
// "<name>-t<type>-v<version>.plib" holding a few bytes.
QString writePresetLibrary(const QString &folder, const QString &name);

// A bootloader version packed as the version query reports it: major,
// minor, patch and build, one byte each from the top.
quint32 packedVersion(int major, int minor, int patch, int build);

// Pseudo-random bytes, the same for the same size and seed.
QByteArray pattern(int size, int seed);

} // namespace FirmwareFiles
