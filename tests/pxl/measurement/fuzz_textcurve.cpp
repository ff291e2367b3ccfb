// Reads arbitrary bytes as a text curve file, then evaluates it under the
// options the import dialog offers. Input: the file's bytes.
#include <QLocale>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pxl/measurement/textfilecurveimporter.h"
#include "support/fuzz/fuzzapp.h"

// The setters act on one importer and their effects add up, so each evaluation sees the options
// set before it as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    std::unique_ptr<Pxl::TextFileCurveImporter> importer(
        Pxl::TextFileCurveImporter::fromText(QByteArray(reinterpret_cast<const char *>(data), int(size))));
    // Being volatile, it keeps the compiler from discarding the evaluations as unused.
    volatile float sink = 0.0f;
    auto consume = [&] {
        // Fetched anew on each call, so the current options apply. The size check matters because
        // n_elem - 1 would wrap around on an empty result.
        const Pxa::SampledResponse result = importer->result();
        if (result.values.n_elem > 0)
            sink = sink + std::abs(result.values[result.values.n_elem - 1]);
        sink = sink + float(importer->status()) + float(importer->grid().sampleRate);
    };
    consume();
    importer->setIgnoreFooter(true);
    consume();
    importer->setSeparator(QRegularExpression(QStringLiteral("\\s+")));
    consume();
    importer->setLocale(QLocale(QLocale::German, QLocale::Germany));
    importer->setSeparator(QRegularExpression(QStringLiteral("\\;")));
    consume();
    for (int mode = 1; mode <= 2; ++mode) {
        importer->setColumnMode(mode);
        consume();
    }
    // Gives 0 to 4 header lines depending on the input; 13 bytes give 3.
    importer->setHeaderLines(int(size % 5));
    consume();
    return 0;
}
