#pragma once

#include <QByteArray>

namespace Pxa {

// The secrets of enciphered firmware files (format FWE): settings of the INI
// group "crypto" whose defaults are fixed once, in firmwarecryptosettings.cpp.
// Their values are never logged or shown.
//
// Keys: "firmware_key" (the 256-bit key as Base64 text of 32 bytes) and
// "firmware_header" (the 32-byte header constant as 64 hexadecimal digits;
// its first 16 bytes are the cipher's initialisation vector). A setting that
// does not fit its form is ignored with a warning naming only the key.
class FirmwareCryptoSettings
{
public:
    static constexpr int KeySize = 32;
    static constexpr int HeaderConstantSize = 32;

    // Built at each call from its Base64 text; the key is not kept whole in
    // the program's data.
    static QByteArray firmwareKey();
    static QByteArray headerConstant();
};

} // namespace Pxa
