#pragma once

#include "pxa/tree/presetdescription.h"

namespace Pxl {

// Description of developer presets (the preset types of the preset designer).
// Created without model limits and filled by the configuration reader.
class DeveloperPresetDescription : public Pxa::PresetDescription
{
public:
    DeveloperPresetDescription();
    ~DeveloperPresetDescription() override;
};

} // namespace Pxl
