#include "pxa/firmware/firmwarecryptosettings.h"

#include <QSettings>
#include <QtDebug>

#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

const char Group[] = "crypto";

// The defaults. Changing one makes every enciphered firmware file written
// with the old value unreadable.
const char DefaultFirmwareKey[] = "WA71CTM/fi/lw97VhV7zYcKnV69eFJZYEjjJFTA2l+A=";
const char DefaultHeaderConstant[] = "513025f15ee878ab8ee82a3ad205a0a26ab164ca60cb73b589f49eadf9462859";

QVariant setting(const char *key)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(Group));
    return settings.value(QLatin1String(key));
}

bool isHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

QByteArray FirmwareCryptoSettings::firmwareKey()
{
    const QVariant v = setting("firmware_key");
    if (v.isValid()) {
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == KeySize)
            return decoded.decoded;
        qCWarning(lcCrypto).noquote() << QStringLiteral("Ignoring setting %1/firmware_key: expected Base64 text of 32 bytes")
                                    .arg(QLatin1String(Group));
    }
    return QByteArray::fromBase64(QByteArray(DefaultFirmwareKey));
}

QByteArray FirmwareCryptoSettings::headerConstant()
{
    const QVariant v = setting("firmware_header");
    if (v.isValid()) {
        const QByteArray hex = v.toString().toLatin1();
        if (hex.size() == 2 * HeaderConstantSize && isHex(hex))
            return QByteArray::fromHex(hex);
        qCWarning(lcCrypto).noquote() << QStringLiteral("Ignoring setting %1/firmware_header: expected 64 hexadecimal digits")
                                    .arg(QLatin1String(Group));
    }
    return QByteArray::fromHex(DefaultHeaderConstant);
}

} // namespace Pxa
