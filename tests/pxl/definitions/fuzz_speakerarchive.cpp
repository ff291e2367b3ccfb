// Opens arbitrary bytes as a speaker definition archive (.hysd), as the
// program does: with the device configuration registry, so that an embedded
// preset library ("presets.ddd") is opened and checked too.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static const Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.hysd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    try {
        Pxl::SpeakerLibrary library(&registry, nullptr);
        library.loadDsd(path);
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
