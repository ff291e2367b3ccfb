#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"
#include "support/mapperfuzz.h"

// The bytes are a global preset image of the DSP amplifier.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return MapperFuzz::roundTrip<DAGlobalBin::PresetBinaryFileMapper>(QStringLiteral(":/fax/dsp_amp_global.fax"),
                                                                      data, size);
}
