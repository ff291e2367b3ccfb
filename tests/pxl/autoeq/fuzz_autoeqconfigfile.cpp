#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "pxl/autoeq/autoeqconfigfile.h"

namespace {

void quietAutoEq(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// The bytes are an ".aeq" document. Whatever it holds, reading it ends in a
// result, and a record it returns holds only values a subsystem can take and
// reads back the same after writing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(quietAutoEq);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const std::optional<Pxa::AutoEqConfig> config = Pxl::readAutoEqConfigDocument(bytes, QStringLiteral("fuzz.aeq"));
    if (!config)
        return 0;
    if (config->biquads.size() > Pxl::AutoEqConfigLimits::maxBands || config->lowCutOffOrder < 1
        || config->lowCutOffOrder > 16 || config->highCutOffOrder < 1 || config->highCutOffOrder > 16
        || !(config->lowCutOffFreq >= 20.0 && config->lowCutOffFreq <= 24000.0) || config->nTaps < 1
        || config->nTaps > 16384)
        abort();
    for (const auto &band : config->biquads)
        if (band.first.type < 0 || band.first.type > 10 || !(band.first.freq > 0.0) || !(band.first.q > 0.0)
            || !std::isfinite(band.first.gain))
            abort();
    const std::optional<Pxa::AutoEqConfig> again =
        Pxl::readAutoEqConfigDocument(Pxl::autoEqConfigDocument(*config), QStringLiteral("again.aeq"));
    if (!again || again->biquads.size() != config->biquads.size() || again->lowCutOffFreq != config->lowCutOffFreq
        || again->maxBoost_dB != config->maxBoost_dB)
        abort();
    return 0;
}
