#include "support/firmwarefiles.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

#include "pxa/crypto/cryptosettings.h"

namespace FirmwareFiles {

QByteArray productTag(int kind)
{
    static const char *const tags[] = {")QAT", ")JIB", ")ZOR", ")WOZ", ")YEL", ")QOJ"};
    return kind >= 0 && kind < 6 ? QByteArray(tags[kind]) : QByteArray(")XYZ");
}

QByteArray fwu(const QByteArray &tag, const QByteArray &firmware)
{
    return tag + QByteArray(")FWU") + firmware;
}

QByteArray fwe(const QByteArray &tag, const QByteArray &firmware, const QByteArray &key,
               const QByteArray &headerConstant, quint16 flags)
{
    QByteArray out = tag + QByteArray(")FWE");
    out.append(char(flags & 0xFF));
    out.append(char(flags >> 8));
    out.append(QByteArray(6, '\0'));
    out.append(headerConstant);

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(headerConstant.constData()));
    QByteArray cipher(firmware.size() + 16, '\0');
    int n = 0;
    int last = 0;
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()), &n,
                      reinterpret_cast<const unsigned char *>(firmware.constData()), firmware.size());
    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()) + n, &last);
    cipher.resize(n + last);
    return out + cipher;
}

QByteArray fwe(const QByteArray &tag, const QByteArray &firmware, quint16 flags)
{
    return fwe(tag, firmware, Pxa::CryptoSettings::firmwareKey(),
               Pxa::CryptoSettings::firmwareHeaderConstant(), flags);
}

QByteArray image(int size, int kind)
{
    QByteArray bytes(size, '\x11');
    bytes.replace(32, 4, QByteArray("\xEF\xBE\xAD\xDE", 4));
    for (int i = 128; i < 136 && i < size; ++i)
        bytes[i] = char(0x40 + (i % 4));
    if (kind == 1 && size > 132)
        bytes[132] = char(0x7F);
    return bytes;
}

QString write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString writeBootloader(const QString &folder, int typeId, const QString &version)
{
    return write(folder, QStringLiteral("boot-bl-%1-v%2.sfwu").arg(typeId).arg(version),
                 fwu(productTag(4), QByteArray("bootloader ") + version.toLatin1()));
}

QString writePresetLibrary(const QString &folder, const QString &name)
{
    return write(folder, name, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

quint32 packedVersion(int major, int minor, int patch, int build)
{
    return quint32(major) << 24 | quint32(minor) << 16 | quint32(patch) << 8 | quint32(build);
}

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 16);
    }
    return b;
}

} // namespace FirmwareFiles
