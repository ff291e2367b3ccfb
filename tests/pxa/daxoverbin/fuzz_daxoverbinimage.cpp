#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/daxoverbin/daxoverbindeviceblock.h"
#include "pxa/daxoverbin/daxoverbinoutputblock.h"
#include "support/imagebytes.h"

// The bytes are a crossover preset image of the DSP amplifier; the header's
// output count (byte 57) says how many output records are walked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ImageBuffer image(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const Pxa::ImageBounds &bounds = image.bounds;
    try {
        const DAXoverBin::DeviceBlock dev(bounds, quint32(60));
        (void)dev.name();
        for (const char *tag : {"product-line-id", "preset-display-name", "description"})
            (void)dev.speakerMetaText(tag);
        (void)dev.nominalBand(1);
        const int outputs = size > 57 ? data[57] % 8 : 0;
        for (int i = 0; i < outputs; ++i) {
            const DAXoverBin::OutputBlock out = dev.output(i);
            (void)out.firTaps();
            (void)out.channelCategory();
            for (int e = 0; e < DAXoverBin::EqSlotsPerOutput; ++e)
                (void)out.biquad(e).flags();
            (void)out.filter(2);
            for (int j = 0; j < 2; ++j) {
                (void)out.peakLimiter(j).eqBiquad(3).flags();
                (void)out.rmsLimiter(j).eqBiquad(3).flags();
            }
        }
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
