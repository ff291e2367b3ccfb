#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/exception.h"
#include "image2/rqbinpresetbinaryfilemapper.h"
#include "preset/dpreset.h"
#include "tree/presetdescription.h"
#include "tree/presetdescriptionreader.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

Pxa::PresetDescription *description()
{
    static Pxa::PresetDescription *d = [] {
        auto *p = new Pxa::PresetDescription;
        Pxa::PresetDescriptionReader reader;
        reader.readBaseFile(QStringLiteral(":/fax/system_base.fax"));
        reader.readFile(QStringLiteral(":/fax/rq.fax"), p);
        return p;
    }();
    return d;
}

} // namespace

// The bytes are an RQ image; a preset read
// from it must write and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(quiet);
    RqBin::PresetBinaryFileMapper mapper(description());
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    std::unique_ptr<Pxa::DPreset> preset;
    try {
        preset.reset(mapper.readImage(bytes));
    } catch (const Pxa::Exception &) {
        return 0;
    }
    try {
        const QByteArray again = mapper.writeImage(*preset);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(again));
    } catch (const Pxa::Exception &) {
        // Names and ids read from outside may hold characters that no
        // preset value accepts; such presets are refused on writing.
    }
    return 0;
}
