/*
 * Wraps plain bytes in an enciphered blob with a checksum, and unwraps them again. Writing takes
 * the checksum of the plain bytes before padding and enciphering them; reading deciphers, strips
 * the padding and compares the checksum last. Both directions need the same pass phrase and
 * initialisation vector.
 */
#include "pxa/crypto/crcblob.h"

#include <QCryptographicHash>
#include <QtDebug>
#include <QtEndian>

#include "pxa/core/crc16.h"
#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/crypto/aes128cbc.h"
#include "pxa/crypto/cryptosettings.h"

namespace Pxa {

namespace {

constexpr int HeaderSize = 16;
constexpr int Block = Aes128Cbc::BlockSize;

QByteArray keyOf(const QByteArray &passPhrase)
{
    // MD5 gives 16 bytes whatever the length of the pass phrase, which is the key size Aes128Cbc
    // demands.
    return QCryptographicHash::hash(passPhrase, QCryptographicHash::Md5);
}

QByteArray corrupted()
{
    qCWarning(lcCrypto, "CRC mismatch. Preset is corrupted.");
    return QByteArray();
}

} // namespace

QByteArray encryptCrcBlob(const QByteArray &plain, const QByteArray &passPhrase)
{
    return encryptCrcBlob(plain, passPhrase, CryptoSettings::blobInitVector());
}

QByteArray encryptCrcBlob(const QByteArray &plain, const QByteArray &passPhrase, const QByteArray &iv)
{
    char header[HeaderSize] = {};
    qToLittleEndian<quint32>(quint32(plain.size()), header);
    qToLittleEndian<quint16>(Crc16T10Dif::compute(plain), header + 4);

    // 20 plain bytes get 12 bytes of padding; 32 get a full 16, so the last byte tells the padding
    // length even when the data fills its blocks.
    const int padding = Block - plain.size() % Block;
    QByteArray padded = plain;
    padded.append(QByteArray(padding, char(padding)));

    QByteArray cipher;
    if (!Aes128Cbc::encrypt(keyOf(passPhrase), iv, padded, &cipher))
        throw Exception(QStringLiteral("Enciphering failed."));
    return QByteArray(header, HeaderSize) + cipher;
}

QByteArray decryptCrcBlob(const QByteArray &blob, const QByteArray &passPhrase)
{
    return decryptCrcBlob(blob, passPhrase, CryptoSettings::blobInitVector());
}

QByteArray decryptCrcBlob(const QByteArray &blob, const QByteArray &passPhrase, const QByteArray &iv)
{
    if (blob.size() < HeaderSize)
        return corrupted();
    const quint16 storedCrc = qFromLittleEndian<quint16>(blob.constData() + 4);

    // A blob of 50 bytes has 34 after the header, of which 32 are deciphered. With fewer than 16
    // there, plain stays empty and the checksum alone decides.
    const int cipherSize = (blob.size() - HeaderSize) / Block * Block;
    QByteArray plain;
    if (cipherSize > 0) {
        if (!Aes128Cbc::decrypt(keyOf(passPhrase), iv, blob.mid(HeaderSize, cipherSize), &plain))
            return corrupted();
        const int padding = quint8(plain.at(plain.size() - 1));
        if (padding < 1 || padding > Block)
            return corrupted();
        for (int i = plain.size() - padding; i < plain.size(); ++i) {
            if (quint8(plain.at(i)) != padding)
                return corrupted();
        }
        plain.chop(padding);
    }
    if (Crc16T10Dif::compute(plain) != storedCrc)
        return corrupted();
    // Empty plain data gives an empty array too, so the result alone does not tell it from a
    // damaged blob.
    return plain;
}

} // namespace Pxa
