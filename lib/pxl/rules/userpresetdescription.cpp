#include "pxl/rules/userpresetdescription.h"

UserPresetDescription::UserPresetDescription(const Pxa::ModelLimits *modelLimits)
    : Pxa::PresetDescription(modelLimits)
{
}

UserPresetDescription::~UserPresetDescription() = default;
