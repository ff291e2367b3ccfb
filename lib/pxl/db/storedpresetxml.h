#pragma once

#include <QByteArray>

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Preset XML as project databases store it. Writing enciphers the XML text
// with the preset pass phrase; reading takes plain XML (it begins with the XML
// declaration) as it is and deciphers everything else. A blob that does not
// decipher gives empty bytes (with the deciphering warning), which no preset
// reader accepts.
QByteArray encodeStoredPresetXml(const Pxa::DPreset &preset);
QByteArray decodeStoredPresetXml(const QByteArray &stored);

} // namespace Pxl
