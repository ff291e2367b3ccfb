#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/geskbin/geskbindeviceblock.h"
#include "pxa/geskbin/geskbininputblock.h"
#include "pxa/geskbin/geskbinoutputblock.h"
#include "support/imagebytes.h"

// The bytes are a GESK image; the header's output count (byte 57) says how
// many output records are walked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ImageBuffer image(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const Pxa::ImageBounds &bounds = image.bounds;
    try {
        const GeskBin::DeviceBlock dev(bounds, quint32(60));
        (void)dev.name();
        (void)dev.filterSetId();
        (void)dev.beamBlob();
        (void)dev.componentSpec();
        const GeskBin::InputBlock in = dev.input();
        (void)in.firWords();
        (void)in.eq(7).flags();
        const int outputs = size > 57 ? data[57] % 8 : 0;
        for (int o = 0; o < outputs; ++o) {
            const GeskBin::OutputBlock out = dev.output(o);
            (void)out.firWords();
            (void)out.biquadSlot(15).flags();
            (void)out.filter(2);
            for (int j = 0; j < 2; ++j) {
                const auto peak = out.peakLimiter(j);
                for (int m = 0; m < peak.biquadCount(); ++m)
                    (void)peak.eqBiquad(m).flags();
                const auto rms = out.rmsLimiter(j);
                for (int m = 0; m < rms.biquadCount(); ++m)
                    (void)rms.eqBiquad(m).flags();
            }
        }
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
