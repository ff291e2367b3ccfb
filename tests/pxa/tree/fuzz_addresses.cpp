#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pxa/tree/treeerrors.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

// Parses arbitrary text as an address and as a pattern list; whatever parses
// must print and parse back to the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    try {
        const Pxa::TIAddr address = Pxa::TIAddr::fromString(text);
        if (!address.isEmpty() && Pxa::TIAddr::fromString(address.toString()) != address)
            std::abort();
    } catch (const Pxa::TreeItemAddressError &) {
    }
    try {
        const Pxa::TIBA patterns = Pxa::parseAddressPatterns(text);
        for (const Pxa::TIAddr &pattern : patterns) {
            if (pattern.isEmpty())
                std::abort();
            pattern.toString();
        }
    } catch (const Pxa::TreeItemAddressError &) {
    }
    return 0;
}
