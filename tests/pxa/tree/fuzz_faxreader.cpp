/*
 * Feeds fuzzer input to PresetDescriptionReader as a configuration document. A Pxa::Exception is
 * an accepted way to refuse the input; a crash or another exception type ends the run.
 */
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "support/fuzz/fuzzapp.h"

// Reads arbitrary bytes as a configuration file that inherits from a small base.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    Pxa::PresetDescriptionReader reader;
    {
        QByteArray baseXml("<configuration name=\"system-base\"><root-item>configuration</root-item>"
                           "<tree-item-properties><name>Gain</name><xml-tag>gain</xml-tag><type>double</type>"
                           "</tree-item-properties></configuration>");
        QBuffer base(&baseXml);
        base.open(QIODevice::ReadOnly);
        Pxa::PresetDescription baseDescription;
        // This read stands outside the try block, so a fault in the fixed document stops the run
        // instead of passing unnoticed.
        reader.read(&base, &baseDescription);
    }
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    // QBuffer works on the byte array it is given without copying it, so bytes must outlive
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Pxa::PresetDescription description;
    try {
        reader.read(&buffer, &description);
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
