// Reads arbitrary bytes as the plain JSON document of a speaker definition
// whose archive holds nothing else.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/speakerlibrary.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static QTemporaryDir dir;
    try {
        const Pxa::JsonPathObject document =
            Pxa::parseJsonObject(QByteArray(reinterpret_cast<const char *>(data), int(size)),
                                 QStringLiteral("speaker_library"));
        Pxl::SpeakerLibrary library(nullptr, nullptr);
        const Pxl::SpeakerLibrary::LoadResult result =
            library.loadDescription(document, dir.filePath(QStringLiteral("none.hysd")));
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
