// Reads arbitrary bytes as the plain JSON document of a speaker definition,
// as the program does: with the device configuration registry, from an
// archive (one of the archive target's seeds) that holds the demo
// definition's files and a signed preset library, so that the document's
// measurement names and preset library are followed into it.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static const Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    try {
        const Pxa::JsonPathObject document =
            Pxa::parseJsonObject(QByteArray(reinterpret_cast<const char *>(data), int(size)),
                                 QStringLiteral("speaker_library"));
        Pxl::SpeakerLibrary library(&registry, nullptr);
        const Pxl::SpeakerLibrary::LoadResult result =
            library.loadDescription(document, QStringLiteral(SPEAKER_ARCHIVE_WITH_PRESETS));
        for (const QString &id : library.speakerSystems().keys()) {
            const Pxl::SpeakerSystemDescription system = library.speakerSystems().value(id);
            volatile int sink = system.completeSetupIds().size() + system.availableComponentIds().size()
                + system.filtersets().size() + result.vendor.value();
            (void)sink;
        }
        volatile int names = library.entry(result.id).info.displayName().size();
        (void)names;
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
