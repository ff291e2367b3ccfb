/*
 * Turns a preset into the bytes a project database keeps and back; both directions take the same
 * pass phrase, without which a stored preset could not be read again.
 */
#include "pxl/db/storedpresetxml.h"

#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"

namespace Pxl {

QByteArray encodeStoredPresetXml(const Pxa::DPreset &preset)
{
    return Pxa::encryptCrcBlob(Pxa::presetToXmlBytes(&preset), Pxa::CryptoSettings::presetPassPhrase());
}

QByteArray decodeStoredPresetXml(const QByteArray &stored)
{
    if (stored.startsWith("<?xml version=\"1.0\""))
        return stored;
    return Pxa::decryptCrcBlob(stored, Pxa::CryptoSettings::presetPassPhrase());
}

} // namespace Pxl
