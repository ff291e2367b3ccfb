#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "pxl/beam/beamblob.h"
#include "pxl/beam/beamerrors.h"

// The bytes are the archive of stored beam-steering settings, below their
// Base64 and zlib layers (which the text target must get through first).
// Whatever they hold, reading ends in settings or in Pxl::BeamBlobUnreadable;
// settings that were read are written to an archive that reads back to the
// same archive bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    Pxl::Mom::BeamBlob blob;
    try {
        blob = Pxl::Mom::beamBlobFromArchive(bytes);
    } catch (const Pxl::BeamBlobUnreadable &) {
        return 0;
    }
    try {
        const QByteArray archive = Pxl::Mom::beamBlobArchive(blob);
        if (Pxl::Mom::beamBlobArchive(Pxl::Mom::beamBlobFromArchive(archive)) != archive)
            abort();
    } catch (const Pxl::BeamBlobUnreadable &) {
        abort();
    }
    return 0;
}
