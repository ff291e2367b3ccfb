// Feeds arbitrary bytes to the XML preset reader over a small repository that
// covers every value type the reader converts.
#include <QBuffer>
#include <QCoreApplication>

#include <cstdint>
#include <memory>

#include "support/testrepository.h"
#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static TestRepository repository;

    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    std::unique_ptr<Pxa::DPreset> preset(Pxa::readPresetXml(&buffer, &repository));
    if (preset) {
        // Whatever was read must write and read back.
        QByteArray written = Pxa::presetToXmlBytes(preset.get());
        QBuffer again(&written);
        std::unique_ptr<Pxa::DPreset> reread(Pxa::readPresetXml(&again, &repository));
        if (!reread)
            __builtin_trap();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
