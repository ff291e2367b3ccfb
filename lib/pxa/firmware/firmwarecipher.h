#pragma once

#include <QByteArray>
#include <QString>

namespace Pxa {

// Deciphers enciphered firmware files (format FWE) into firmware files with
// header (format FWU). Layout of an FWE file: product tag (4 bytes), ")FWE",
// a 16-bit flags word that must be 0, 6 bytes not examined, the 32-byte
// header constant (its first 16 bytes are the initialisation vector), then
// the firmware proper under AES-256 in CBC mode with PKCS#7 padding.
class FirmwareCipher
{
public:
    static constexpr int HeaderSize = 48;

    // The FWU file: bytes 0-7 of the input with byte 7 set to 'U', then the
    // plaintext. Empty bytes when the file is refused; why (when given) then
    // says which check refused it.
    static QByteArray decrypt(const QByteArray &file, QString *why = nullptr);
};

} // namespace Pxa
