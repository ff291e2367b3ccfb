// Reads arbitrary bytes as a ZorBin image of a user preset (preset type
// 6501); a preset read from it must write and read again.
#include <cstddef>
#include <cstdint>

#include "pxa/zorbin/zorbinuserpresetbinaryfilemapper.h"
#include "support/mapperfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MapperFuzz::roundTrip<ZorBin::UserPresetBinaryFileMapper>(QStringLiteral(":/fax/dsp_user.fax"), data,
                                                                     size);
}
