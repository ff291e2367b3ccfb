#pragma once

#include <QByteArray>

namespace Pxa {

// AES-128 in CBC mode over whole 16-byte blocks, without padding (callers pad
// and check padding themselves). Backed by OpenSSL's EVP interface.
class Aes128Cbc
{
public:
    static constexpr int BlockSize = 16;
    static constexpr int KeySize = 16;

    // Both return false and leave out empty when the key or vector is not 16
    // bytes, the data is not a whole number of blocks, or the cipher fails.
    static bool encrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain, QByteArray *out);
    static bool decrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher, QByteArray *out);
};

} // namespace Pxa
