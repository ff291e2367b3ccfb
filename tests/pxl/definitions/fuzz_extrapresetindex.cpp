// Reads arbitrary bytes as the index document of an extra preset library and
// applies its change log.
#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/extrapresetlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Pxl::ExtraPresetLib::Changelog log = Pxl::ExtraPresetLib::readChangelog(
            Pxa::parseJsonObject(QByteArray(reinterpret_cast<const char *>(data), int(size)), QStringLiteral("index")));
        volatile size_t sink = log.current.size() + log.versions.size();
        (void)sink;
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
