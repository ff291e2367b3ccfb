#include <cstdint>
#include <cstddef>

#include "pxa/core/bytereader.h"

// Walks arbitrary bytes as a record stream: type, length, payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Pxa::ByteReader r(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    try {
        while (!r.atEnd()) {
            r.u8();
            const quint8 len = r.u8();
            Pxa::ByteReader payload = r.sub(len);
            payload.fixedText(payload.size());
        }
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
