#pragma once

#include "pxa/tree/presetdescription.h"

// Description of user presets, created with the model limits and filled by the
// configuration reader. An edit of an input reaches the inputs stereo-linked to
// it; a new characteristic first adapts the filter's order; new inputs start
// at -48 dB.
class UserPresetDescription : public Pxa::PresetDescription
{
public:
    explicit UserPresetDescription(const Pxa::ModelLimits *modelLimits);
    ~UserPresetDescription() override;

    bool setValue(Pxa::DPreset &preset, const Pxa::TIAddr &address, const QVariant &value) override;
    void setChildCount(Pxa::DPreset &preset, const Pxa::TIAddr &parentAddress, const QString &tag, int n) override;
};
