#include "pxa/rqbin/rqbinpresetbinaryfilemapper.h"
#include "support/mapperfuzz.h"

// The bytes are an RQ image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MapperFuzz::roundTrip<RqBin::PresetBinaryFileMapper>(QStringLiteral(":/fax/rq.fax"), data, size);
}
