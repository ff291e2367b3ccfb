#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/daglobalbin/daglobalbindeviceblock.h"
#include "pxa/daglobalbin/daglobalbininputblock.h"
#include "pxa/daglobalbin/daglobalbinoutputblock.h"
#include "pxa/daglobalbin/speakerpresetref.h"
#include "support/imagebytes.h"

// The bytes are a global preset image of the DSP amplifier; four input and
// output records, the amplifier records the device record counts and 24 EQ
// slots per input are walked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ImageBuffer image(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const Pxa::ImageBounds &bounds = image.bounds;
    try {
        const DAGlobalBin::DeviceBlock dev(bounds, quint32(60));
        (void)dev.name();
        for (int i = 0; i < 4; ++i) {
            const DAGlobalBin::InputBlock in = dev.input(i);
            if (!in.status(DAGlobalBin::InputBlock::Present))
                continue;
            (void)in.name();
            (void)Pxa::readSpeakerPresetRef(in.speakerPresetRef());
            for (int e = 0; e < 24; ++e)
                (void)in.biquad(e).flags();
        }
        for (int j = 0; j < 4; ++j)
            (void)dev.output(j).inputRef();
        for (int k = 0; k < dev.ampCount(); ++k) {
            (void)dev.ampId(k);
            (void)dev.ampOpMode(k);
        }
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
