/*
 * Feeds arbitrary bytes to the blob decryption and traps when a result enciphers to more bytes
 * than it came from.
 */
#include <cstddef>
#include <cstdint>

#include <QtGlobal>

#include "pxa/crypto/crcblob.h"

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

// Deciphers arbitrary bytes as a protected blob.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the handler is installed once, on the first input.
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    (void)previous;
    const QByteArray blob(reinterpret_cast<const char *>(data), int(size));
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = Pxa::decryptCrcBlob(blob, QByteArray("Halcyra test pass"), iv);
    // A blob may carry ignored trailing bytes, so only growth counts as an error.
    if (!plain.isEmpty() && Pxa::encryptCrcBlob(plain, QByteArray("Halcyra test pass"), iv).size() > blob.size())
        __builtin_trap();
    return 0;
}
