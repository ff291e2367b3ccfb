#include "pxl/rules/developerpresetdescription.h"

namespace Pxl {

DeveloperPresetDescription::DeveloperPresetDescription()
    : Pxa::PresetDescription(nullptr)
{
}

DeveloperPresetDescription::~DeveloperPresetDescription() = default;

} // namespace Pxl
