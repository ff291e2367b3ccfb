#pragma once

#include <QByteArray>

namespace Pxa {

// Protected blobs: a 16-byte header (plain length u32 LE, CRC-16/T10-DIF of the
// plain bytes u16 LE, ten zero bytes) followed by the plain bytes enciphered
// with AES-128-CBC under MD5(pass phrase), padded with 1 to 16 bytes that each
// hold the padding length. The blob is 32 + the plain length rounded down to
// a multiple of 16 bytes long.

// Uses the initialisation vector of the settings (CryptoSettings::blobInitVector).
QByteArray encryptCrcBlob(const QByteArray &plain, const QByteArray &passPhrase);
QByteArray encryptCrcBlob(const QByteArray &plain, const QByteArray &passPhrase, const QByteArray &iv);

// The plain bytes, or, for a damaged blob (short, bad padding, CRC mismatch,
// wrong pass phrase), the warning "CRC mismatch. Preset is corrupted." and an
// empty array. The length field is not checked; a trailing partial block is
// ignored.
QByteArray decryptCrcBlob(const QByteArray &blob, const QByteArray &passPhrase);
QByteArray decryptCrcBlob(const QByteArray &blob, const QByteArray &passPhrase, const QByteArray &iv);

} // namespace Pxa
