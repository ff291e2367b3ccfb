#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "support/mapperfuzz.h"

// The bytes are a crossover preset image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MapperFuzz::roundTrip<DAXoverBin::PresetBinaryFileMapper>(QStringLiteral(":/fax/dsp_amp_xover.fax"), data,
                                                                      size);
}
