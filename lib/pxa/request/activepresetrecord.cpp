/*
 * Decodes the record into a local copy and hands it over only after the length checks have passed,
 * so a failed parse leaves the caller's record unchanged.
 */
#include "pxa/request/activepresetrecord.h"

namespace Pxa {

ActivePresetRecord::Result ActivePresetRecord::parse(const QByteArray &payload, ActivePresetRecord &record)
{
    if (payload.size() < 4)
        return TooShort;
    const auto byte = [&payload](int i) { return static_cast<quint8>(payload.at(i)); };
    const quint8 flags = byte(1);
    ActivePresetRecord r;
    r.idx = PresetInfoList::Index(byte(2), (flags & 0x02) != 0, 0);
    r.baseIdx = PresetInfoList::Index(byte(3), false, 0);
    r.dirty = (flags & 0x01) != 0;
    if (flags & 0x08) {
        if (payload.size() < 6)
            return TooShortForBanks;
        r.idx.bank = byte(4);
        r.baseIdx.bank = byte(5);
    }
    // Runs after the banks are read, so that the base also takes the bank of idx. With flags 0x08
    // and bytes 2 to 5 being 7, 9, 1, 2, both end as index 7, bank 1.
    if (!(flags & 0x04))
        r.baseIdx = r.idx;
    record = r;
    return Ok;
}

} // namespace Pxa
