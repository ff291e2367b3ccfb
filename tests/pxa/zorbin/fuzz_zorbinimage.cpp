/*
 * Puts one input through three independent passes: a read followed by a write back, a name patch
 * on the raw bytes, and a walk over the blocks. Each pass has its own try, so a Pxa::Exception in
 * one does not keep the next from running, while any other exception leaves the entry point. The
 * mapper works on a description that is built once per process.
 */
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/zorbin/zorbinaddressschemer.h"
#include "pxa/zorbin/zorbindeviceblock.h"
#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "support/faxdescription.h"

namespace {

Pxa::PresetDescription *description6500()
{
    // The lambda runs on the first call only, so later inputs reuse the parsed description instead
    // of loading the resource again.
    static Pxa::PresetDescription *d = [] {
        qSetMessagePattern(QString());
        auto *desc = new Pxa::PresetDescription;
        readFaxDescription(QStringLiteral(":/fax/dsp.fax"), desc);
        return desc;
    }();
    return d;
}

} // namespace

// Reads arbitrary bytes as a ZorBin image of preset type 6500, renames it, and
// walks it the way the reader does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    Q_UNUSED(quiet);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ZorBin::PresetBinaryFileMapper mapper(description6500());
    try {
        std::unique_ptr<Pxa::DPreset> preset(mapper.readImage(bytes));
        mapper.writeImage(*preset);
    } catch (const Pxa::Exception &) {
    }
    try {
        mapper.patchPresetName(bytes, QStringLiteral("Fuzz"));
    } catch (const Pxa::Exception &) {
    }

    using Image = Pxa::ExtendedBinaryFile<ZorBin::AddressSchemer, ZorBin::DeviceBlock>;
    Image image(bytes);
    try {
        Pxa::FileBlock header = image.fileBlock();
        ZorBin::DeviceBlock dev = image.deviceBlock();
        // Both loop bounds come from the input's own header, so they can promise more blocks than
        // there are bytes; an access that throws ends the walk.
        for (int i = 0; i < header.outputCount(); ++i) {
            ZorBin::OutputBlock out = dev.output(i);
            out.filter(0).isValid();
            out.rmsLimiter(1).biquad().flags();
        }
        for (int i = 0; i < header.hardwareOutputCount(); ++i)
            dev.hardwareOutput(i).outputMap();
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
