/*
 * Fuzz target that reads arbitrary bytes as an RQ image, going from the device block to one input
 * and several outputs. Results are discarded, since only the reading itself is under test.
 */
#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/rqbin/rqbindeviceblock.h"
#include "pxa/rqbin/rqbininputblock.h"
#include "pxa/rqbin/rqbinoutputblock.h"
#include "support/imagebytes.h"

// The bytes are an RQ image; the first byte of the device record's padding
// (offset 88) is taken as the number of outputs to walk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ImageBuffer image(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const Pxa::ImageBounds &bounds = image.bounds;
    try {
        const RqBin::DeviceBlock dev(bounds, quint32(60));
        (void)dev.name();
        (void)dev.beamBlob();
        (void)dev.powerLimiterOffset();
        for (int h = 0; h < dev.hardwareInputCount(); ++h)
            (void)dev.hardwareInputOffset(h);
        const RqBin::InputBlock in = dev.input(0);
        for (int k = 0; k < 8; ++k)
            (void)in.eq(k).flags();
        (void)in.limiterOffset(1);
        (void)in.firTaps();
        // The remainder limits the walk to 0 to 7 outputs; a byte of 10 gives 2. Images of 88
        // bytes or less lack that byte and use 1.
        const int outputs = size > 88 ? data[88] % 8 : 1;
        for (int o = 0; o < outputs; ++o) {
            const RqBin::OutputBlock out = dev.output(o);
            (void)out.name();
            (void)out.eq(7).gain();
            (void)out.bandLimiterOffset(3);
            (void)out.firTaps();
        }
    } catch (const Pxa::Exception &) {
    }
    // Reached after a Pxa::Exception too; other exception types escape to the fuzzer.
    return 0;
}
