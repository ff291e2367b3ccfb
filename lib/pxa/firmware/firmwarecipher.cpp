#include "pxa/firmware/firmwarecipher.h"

#include <QtDebug>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

#include "pxa/core/bytereader.h"
#include "pxa/core/logcategories.h"
#include "pxa/crypto/cryptosettings.h"

namespace Pxa {

namespace {

constexpr int BlockSize = 16;

// AES-256-CBC with PKCS#7 padding. Answers 1 on success, else a negative code.
int aes256CbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher, QByteArray *plain)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return -1;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v) != 1)
        return -2;
    QByteArray out(cipher.size() + BlockSize, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(cipher.constData()),
                          cipher.size()) != 1)
        return -3;
    int last = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), o + written, &last) != 1) {
        ERR_clear_error();
        return -4;
    }
    out.resize(written + last);
    *plain = out;
    return 1;
}

void setWhy(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

} // namespace

QByteArray FirmwareCipher::decrypt(const QByteArray &file, QString *why)
{
    if (file.size() < HeaderSize) {
        qCDebug(lcFirmware) << "too small file";
        setWhy(why, QStringLiteral("The enciphered firmware file is shorter than its %1-byte header.").arg(HeaderSize));
        return {};
    }
    ByteReader reader(file);
    reader.skip(8);
    const quint16 flags = reader.u16();
    reader.skip(6);
    const QByteArray fixed = reader.bytes(32);
    if (fixed != CryptoSettings::firmwareHeaderConstant()) {
        qCDebug(lcFirmware) << "unexpected header data";
        setWhy(why, QStringLiteral("The enciphered firmware file was not written for this program."));
        return {};
    }
    if (flags != 0) {
        qCDebug(lcFirmware) << "unexpected header flags";
        setWhy(why, QStringLiteral("The enciphered firmware file has header flags this program does not know."));
        return {};
    }
    const qint64 body = reader.remaining() - reader.remaining() % BlockSize;
    const QByteArray cipher = reader.bytes(body);
    QByteArray plain;
    const int rc = aes256CbcDecrypt(CryptoSettings::firmwareKey(), fixed.left(BlockSize), cipher, &plain);
    if (rc != 1) {
        qCCritical(lcFirmware) << "Decrypt failed, errorcode:" << rc;
        setWhy(why, QStringLiteral("The enciphered firmware file cannot be deciphered."));
        return {};
    }
    QByteArray result = file.left(8);
    result[7] = 'U';
    result.append(plain);
    return result;
}

} // namespace Pxa
