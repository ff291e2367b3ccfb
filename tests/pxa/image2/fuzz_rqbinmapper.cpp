#include "image2/rqbinpresetbinaryfilemapper.h"
#include "mapperfuzz.h"

// The bytes are an RQ image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MapperFuzz::roundTrip<RqBin::PresetBinaryFileMapper>(QStringLiteral(":/fax/rq.fax"), data, size);
}
