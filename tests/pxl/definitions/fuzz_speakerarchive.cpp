// Opens arbitrary bytes as a speaker definition archive (.hysd).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxl/definitions/speakerlibrary.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.hysd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    try {
        Pxl::SpeakerLibrary library(nullptr, nullptr);
        library.loadDsd(path);
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
