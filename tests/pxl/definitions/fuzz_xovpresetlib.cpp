// Reads arbitrary bytes as a "xov_preset_lib" object and flattens it.
#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxl/definitions/xovpresetlibdescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Pxl::XovPresetLibDescription d(
            Pxa::parseJsonObject(QByteArray(reinterpret_cast<const char *>(data), int(size)), QStringLiteral("xov")));
        // Adding the getters into a volatile keeps their results in use, so the calls stay in the
        // build. Only Pxa::Exception counts as an orderly refusal of bad input; any other
        // exception leaves the function.
        volatile int sink = d.presetKeys().size() + d.manufacturerNames().size() + int(d.dddSignatures().size());
        (void)sink;
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
