/*
 * Parses arbitrary bytes as a crossover preset list and looks up the entries found; library
 * exceptions are accepted as refusals.
 */
#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

// The bytes are a crossover preset list as a device sends it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        const Pxa::XoverPresetInfoList list(bytes);
        for (const auto &line : list.deviceIndexes())
            (void)line;
        // Position {0, 0, 0} exists once a preset was read, so an empty list must skip these
        // lookups.
        if (list.presetCount() > 0) {
            const auto positions = list.positionsOfProductLine(list.productLineIdAt({0, 0, 0}));
            for (const auto &p : positions)
                (void)list.findInfo(list.infoAt(p).key());
        }
        (void)list.toString();
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
