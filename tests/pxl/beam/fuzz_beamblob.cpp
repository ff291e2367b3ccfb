#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "pxl/beam/beamblob.h"
#include "pxl/beam/beamerrors.h"

// The bytes are the text of stored beam-steering settings. Whatever they hold,
// reading ends in settings or in Pxl::BeamBlobUnreadable; settings that were
// read are written and read back to the same archive bytes (bytes, not values:
// a value that is not a number never equals itself).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    Pxl::Mom::BeamBlob blob;
    try {
        blob = Pxl::Mom::beamBlobFromBase64(text);
    } catch (const Pxl::BeamBlobUnreadable &) {
        return 0;
    }
    try {
        const QByteArray archive = Pxl::Mom::beamBlobArchive(blob);
        if (Pxl::Mom::beamBlobArchive(Pxl::Mom::beamBlobFromBase64(Pxl::Mom::beamBlobToBase64(blob))) != archive)
            abort();
    } catch (const Pxl::BeamBlobUnreadable &) {
        abort();
    }
    return 0;
}
