#pragma once

#include <QString>

namespace Pxa {
class DPreset;
} // namespace Pxa

namespace Pxl {

// A store of presets addressed by row, as a project database or the embedded
// preset library of a speaker definition holds them.
class AbstractPresetDb
{
public:
    virtual ~AbstractPresetDb() = default;

    // The parsed preset of the row, owned by the store; null when the row has
    // none or lies outside the store.
    virtual const Pxa::DPreset *presetAt(int row) const = 0;
    // Whether the store has its project settings; without them the model
    // name is empty and the device type id 0.
    virtual bool hasProjectSettings() const = 0;
    // "model_name" and "device_type_id" of the project settings.
    virtual QString modelName() const = 0;
    virtual int deviceTypeId() const = 0;
};

} // namespace Pxl
