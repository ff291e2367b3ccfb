#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "support/mapperfuzz.h"

// The bytes are a GESK image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MapperFuzz::roundTrip<GeskBin::PresetBinaryFileMapper>(QStringLiteral(":/fax/gesk.fax"), data, size);
}
