#pragma once

#include <QByteArray>

namespace Pxa {

// The secrets of the program: settings of the INI group "crypto" whose
// defaults are fixed once, in cryptosettings.cpp. Their values are never
// logged or shown.
//
// Keys: "preset_pass_phrase" and "data_pass_phrase" (text), "blob_iv" (16
// bytes as 32 hexadecimal digits), "definition_signature" (20 printable ASCII
// characters), "firmware_key" (the 256-bit key of enciphered firmware files as
// Base64 text of 32 bytes) and "firmware_header" (their 32-byte header constant
// as 64 hexadecimal digits; its first 16 bytes are the cipher's initialisation
// vector) and "pin_salt" (text appended to a device PIN before it is digested).
// A setting that does not fit its form is ignored with a warning
// naming only the key. Every call reads the setting anew, through one settings
// object kept for the program (see cryptosettings.cpp): a value written by
// the program is read at once; QSettings::setPath must be called before the
// first read.
class CryptoSettings
{
public:
    // The pass phrase of preset XML stored enciphered in project databases,
    // definitions, preset libraries and exported preset files.
    static QByteArray presetPassPhrase();
    // The pass phrase of the description document inside speaker definitions.
    static QByteArray dataPassPhrase();
    // The fixed initialisation vector of every protected blob.
    static QByteArray blobInitVector();
    // The constant mixed into the signature of device-definition data.
    static QByteArray definitionSignatureConstant();
    // The salt of the PIN digests that devices compare against; the devices
    // know the default, so it only changes together with their firmware.
    static QByteArray pinSalt();

    static constexpr int FirmwareKeySize = 32;
    static constexpr int FirmwareHeaderConstantSize = 32;
    // Built at each call from its Base64 text; the key is not kept whole in
    // the program's data.
    static QByteArray firmwareKey();
    static QByteArray firmwareHeaderConstant();
};

} // namespace Pxa
