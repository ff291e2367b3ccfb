/*
 * Runs both directions of AES-128-CBC through one OpenSSL routine, which checks the sizes first
 * and hands over its result only after the whole run has succeeded.
 */
#include "pxa/crypto/aes128cbc.h"

#include <openssl/evp.h>

#include <memory>

namespace Pxa {

namespace {

bool run(bool encrypting, const QByteArray &key, const QByteArray &iv, const QByteArray &in, QByteArray *out)
{
    // Clearing first keeps old bytes from surviving a failure; out must therefore be a different
    // object from key, iv and in.
    out->clear();
    if (key.size() != Aes128Cbc::KeySize || iv.size() != Aes128Cbc::BlockSize || in.size() % Aes128Cbc::BlockSize != 0)
        return false;
    if (in.isEmpty())
        return true;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypting ? 1 : 0) != 1)
        return false;
    // With padding left on, OpenSSL would add a block when enciphering and check and strip padding
    // when deciphering, so the sizes would no longer match.
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return false;
    // EVP_CipherUpdate may ask for room of one block beyond its input; the surplus is cut off
    // below.
    QByteArray result(in.size() + Aes128Cbc::BlockSize, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(result.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(in.constData()), in.size()) != 1)
        return false;
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
        return false;
    if (written + last != in.size())
        return false;
    result.resize(in.size());
    *out = result;
    return true;
}

} // namespace

bool Aes128Cbc::encrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain, QByteArray *out)
{
    return run(true, key, iv, plain, out);
}

bool Aes128Cbc::decrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher, QByteArray *out)
{
    return run(false, key, iv, cipher, out);
}

} // namespace Pxa
