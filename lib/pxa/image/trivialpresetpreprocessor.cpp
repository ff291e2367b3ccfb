#include "pxa/image/trivialpresetpreprocessor.h"

#include "pxa/image/imageerrors.h"

namespace Pxa {

TrivialPresetPreprocessor::~TrivialPresetPreprocessor() = default;

QList<DPreset *> TrivialPresetPreprocessor::preprocess(const DPreset &, const DeviceData &) const
{
    return {};
}

DPreset *TrivialPresetPreprocessor::unprocess(const QList<DPreset *> &parts, const DeviceData &) const
{
    if (parts.size() != 1)
        throw PresetUnprocessingError(parts.size(), QStringLiteral("Not Implemented"));
    return parts.first();
}

} // namespace Pxa
