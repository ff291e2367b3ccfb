/*
 * Feeds arbitrary bytes to the preset list parsers, then runs lookups and writers over whatever
 * was read. A library exception counts as a normal refusal, so the findings are crashes and hangs.
 */
#include <cstddef>
#include <cstdint>

#include "pxa/core/bytereader.h"
#include "pxa/core/exception.h"
#include "pxa/presetlist/presetinfolist.h"

// First byte picks the record kind and the announced value, second the count;
// the rest are records as a device sends them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Below two bytes, size - 2 would wrap, since size_t is unsigned.
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2, int(size - 2));
    try {
        Pxa::ByteReader r(bytes);
        Pxa::PresetInfoList list;
        const int count = data[1];
        switch (data[0] % 3) {
        case 0:
            // The announced value runs from -1, for a first byte of 0, to 84, for 255.
            list.appendExtendedRecords(r, count, data[0] / 3 - 1);
            // Same reader, so this second component starts where the first stopped.
            list.appendExtendedRecords(r, count / 2, 3);
            break;
        case 1:
            list.appendBasicRecords(r, count, data[0] / 3, data[0] & 0x80);
            break;
        default:
            Pxa::encoderPresetMappingFromRecords(bytes);
            return 0;
        }
        for (int i = 0; i < list.count(0); ++i) {
            list.combinedStateAt(i);
            list.baseNameAt(i);
            list.positionOf(list.indexAt(i));
        }
        list.isConsistent();
        list.toExtendedRecords();
        list.toBasicRecords();
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
