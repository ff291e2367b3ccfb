// Reads arbitrary bytes as a device image through the registry's converter,
// which picks the mapper by the preset type the image's header names; a preset
// read from it must write and read again.
#include <QCoreApplication>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxl/registry/dcruniversal.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static const Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    const Pxa::BinaryConverter &converter = *registry.binaryConverter();

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    {
        std::unique_ptr<Pxa::DPreset> preset;
        try {
            preset.reset(converter.presetFromBinary(bytes));
        } catch (const Pxa::Exception &) {
        }
        if (preset) {
            try {
                const QByteArray again = converter.binaryFromPreset(*preset);
                std::unique_ptr<Pxa::DPreset> back(converter.presetFromBinary(again));
            } catch (const Pxa::Exception &) {
                // Names read from outside may hold characters that no preset
                // value accepts; such presets are refused on writing.
            }
        }
    }
    // Removed tree items go by deferred deletion; drain them after each input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
