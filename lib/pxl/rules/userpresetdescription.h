#pragma once

#include "pxa/tree/presetdescription.h"

// Description of user presets, created with the model limits and filled by the
// configuration reader.
class UserPresetDescription : public Pxa::PresetDescription
{
public:
    explicit UserPresetDescription(const Pxa::ModelLimits *modelLimits);
    ~UserPresetDescription() override;
};
