// Identification, deciphering and the whole-file check of firmware files,
// with the invariants every answer must keep.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pxa/firmware/firmwarecipher.h"
#include "pxa/firmware/firmwarefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Pxa::FirmwareFile;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, 1 << 20)));

    const FirmwareFile::Identification id = FirmwareFile::identifyHead(bytes);
    if (id.format < FirmwareFile::FWE || id.format > FirmwareFile::UnknownFormat)
        __builtin_trap();
    if (id.productKind < FirmwareFile::QAT || id.productKind > FirmwareFile::UnknownKind)
        __builtin_trap();
    // Only the head decides.
    const FirmwareFile::Identification head = FirmwareFile::identifyHead(bytes.left(FirmwareFile::IdentificationLength));
    if (head.format != id.format || head.productKind != id.productKind)
        __builtin_trap();
    if (id.format == FirmwareFile::Image && id.productKind > FirmwareFile::JIB)
        __builtin_trap();
    if (id.format == FirmwareFile::UnknownFormat && id.productKind != FirmwareFile::UnknownKind)
        __builtin_trap();

    const QByteArray plain = Pxa::FirmwareCipher::decrypt(bytes);
    if (!plain.isEmpty()) {
        if (plain.size() < 8 || plain.left(7) != bytes.left(7) || plain.at(7) != 'U'
            || plain.size() - 8 > bytes.size() - Pxa::FirmwareCipher::HeaderSize)
            __builtin_trap();
    }

    for (int required : {-1, 0, 2, 5}) {
        const FirmwareFile::Check c = FirmwareFile::checkBytes(bytes, nullptr, required);
        if (c.accepted != c.refusal.isEmpty())
            __builtin_trap();
        if (c.accepted && (c.image.isEmpty() || c.identification.format == FirmwareFile::UnknownFormat
                           || c.identification.productKind == FirmwareFile::UnknownKind))
            __builtin_trap();
        if (!c.accepted && !c.image.isEmpty())
            __builtin_trap();
    }
    return 0;
}
