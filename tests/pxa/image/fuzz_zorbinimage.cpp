#include <cstddef>
#include <cstdint>

#include "core/exception.h"
#include "image/genericbinaryfile.h"
#include "image/zorbinaddressschemer.h"
#include "image/zorbindeviceblock.h"

// Walks a ZorBin image the way the reader does: header, device record, name,
// inputs with their biquads, outputs with taps, biquads, filters, crossover
// record and limiters, hardware outputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Image = Pxa::ExtendedBinaryFile<ZorBin::AddressSchemer, ZorBin::DeviceBlock>;
    Image image(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    try {
        Pxa::FileBlock header = image.fileBlock();
        ZorBin::DeviceBlock dev = image.deviceBlock();
        dev.name();
        for (int i = 0; i < header.inputCount(); ++i) {
            ZorBin::InputBlock in = dev.input(i);
            for (int k = 0; k < header.inputEqCount(); ++k)
                in.biquad(k).isValidEq();
        }
        for (int i = 0; i < header.outputCount(); ++i) {
            ZorBin::OutputBlock out = dev.output(i);
            out.firTaps();
            for (int k = 0; k < header.outputEqCount(); ++k)
                out.biquad(k).flags();
            out.filter(0).isValid();
            out.crossoverFir().targetDelay();
            out.peakLimiter(0).biquad().flags();
            out.rmsLimiter(1).biquad().flags();
        }
        for (int i = 0; i < header.hardwareOutputCount(); ++i)
            dev.hardwareOutput(i).outputMap();
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
