#pragma once

#include "pxa/image/abstractpresetpreprocessor.h"

namespace Pxa {

// For devices of one component: nothing is split; one part is the preset.
class TrivialPresetPreprocessor : public AbstractPresetPreprocessor
{
public:
    ~TrivialPresetPreprocessor() override;

    QList<DPreset *> preprocess(const DPreset &preset, const DeviceData &deviceData) const override;
    // The only part of a one-element list; otherwise PresetUnprocessingError
    // "Not Implemented".
    DPreset *unprocess(const QList<DPreset *> &parts, const DeviceData &deviceData) const override;
};

} // namespace Pxa
