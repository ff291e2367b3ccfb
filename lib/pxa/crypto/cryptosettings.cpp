#include "pxa/crypto/cryptosettings.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>
#include <QtDebug>

#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

const char Group[] = "crypto";

// The defaults. Changing one makes data enciphered or signed with the old
// value unreadable.
const char DefaultPresetPassPhrase[] = "Kv7#pR2!mQ9zL4xT";
const char DefaultDataPassPhrase[] = "sd-7Hq2Vn9Xw4Ec1";
const char DefaultBlobInitVector[] = "3a91c45e0b7d26f88e13a5c6d24f7b09";
const char DefaultDefinitionSignature[] = "Hx4!Rv9@Lm2#Qz7$Tk5%";
const char DefaultFirmwareKey[] = "WA71CTM/fi/lw97VhV7zYcKnV69eFJZYEjjJFTA2l+A=";
const char DefaultPinSalt[] = "pyrbol";
const char DefaultFirmwareHeader[] = "513025f15ee878ab8ee82a3ad205a0a26ab164ca60cb73b589f49eadf9462859";

// The settings object the secrets are read through, made once for the
// application's organisation, name and settings format (and again when one
// of them changes). Building a QSettings looks for each of its files on disk,
// which costs far more than a read: every enciphered document asks for its
// pass phrase and initialisation vector. A live object still sees what any
// QSettings of the program writes at once (they share the files' contents),
// and what another program writes once a QSettings of this one is made or
// synchronised. It is never deleted, so that no thread's exit or the
// program's end races the destruction of Qt's settings caches.
class SecretSettings
{
public:
    QVariant value(const char *key)
    {
        const QString organisation = QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName();
        const QSettings::Format format = QSettings::defaultFormat();
        const QMutexLocker lock(&m_mutex);
        if (!m_settings || organisation != m_organisation || application != m_application || format != m_format) {
            delete m_settings;
            m_settings = new QSettings(format, QSettings::UserScope, organisation, application);
            m_organisation = organisation;
            m_application = application;
            m_format = format;
        }
        return m_settings->value(QLatin1String(Group) + QLatin1Char('/') + QLatin1String(key));
    }

private:
    QMutex m_mutex;
    QSettings *m_settings = nullptr;
    QString m_organisation;
    QString m_application;
    QSettings::Format m_format = QSettings::NativeFormat;
};

QVariant setting(const char *key)
{
    static SecretSettings *const settings = new SecretSettings;
    return settings->value(key);
}

QByteArray textSetting(const char *key, const char *defaultValue)
{
    const QVariant v = setting(key);
    if (!v.isValid())
        return QByteArray(defaultValue);
    const QByteArray value = v.toString().toUtf8();
    if (value.isEmpty()) {
        qCWarning(lcCrypto).noquote() << QStringLiteral("Ignoring empty setting %1/%2").arg(QLatin1String(Group), QLatin1String(key));
        return QByteArray(defaultValue);
    }
    return value;
}

bool isHex(const QByteArray &text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// A setting of size bytes written as 2 * size hexadecimal digits.
QByteArray hexSetting(const char *key, const char *defaultValue, int size)
{
    const QVariant v = setting(key);
    if (v.isValid()) {
        const QByteArray hex = v.toString().toLatin1();
        if (hex.size() == 2 * size && isHex(hex))
            return QByteArray::fromHex(hex);
        qCWarning(lcCrypto).noquote() << QStringLiteral("Ignoring setting %1/%2: expected %3 hexadecimal digits")
                                    .arg(QLatin1String(Group), QLatin1String(key))
                                    .arg(2 * size);
    }
    return QByteArray::fromHex(defaultValue);
}

} // namespace

QByteArray CryptoSettings::presetPassPhrase()
{
    return textSetting("preset_pass_phrase", DefaultPresetPassPhrase);
}

QByteArray CryptoSettings::dataPassPhrase()
{
    return textSetting("data_pass_phrase", DefaultDataPassPhrase);
}

QByteArray CryptoSettings::blobInitVector()
{
    return hexSetting("blob_iv", DefaultBlobInitVector, 16);
}

QByteArray CryptoSettings::definitionSignatureConstant()
{
    const QVariant v = setting("definition_signature");
    if (v.isValid()) {
        const QString text = v.toString();
        bool printable = text.size() == 20;
        for (const QChar c : text)
            printable = printable && c.unicode() >= 0x20 && c.unicode() <= 0x7E;
        if (printable)
            return text.toLatin1();
        qCWarning(lcCrypto).noquote() << QStringLiteral("Ignoring setting %1/definition_signature: expected 20 printable ASCII characters")
                                    .arg(QLatin1String(Group));
    }
    return QByteArray(DefaultDefinitionSignature);
}

QByteArray CryptoSettings::pinSalt()
{
    return textSetting("pin_salt", DefaultPinSalt);
}

QByteArray CryptoSettings::firmwareKey()
{
    const QVariant v = setting("firmware_key");
    if (v.isValid()) {
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == FirmwareKeySize)
            return decoded.decoded;
        qCWarning(lcCrypto).noquote() << QStringLiteral("Ignoring setting %1/firmware_key: expected Base64 text of 32 bytes")
                                    .arg(QLatin1String(Group));
    }
    return QByteArray::fromBase64(QByteArray(DefaultFirmwareKey));
}

QByteArray CryptoSettings::firmwareHeaderConstant()
{
    return hexSetting("firmware_header", DefaultFirmwareHeader, FirmwareHeaderConstantSize);
}

} // namespace Pxa
