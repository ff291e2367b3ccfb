#pragma once

#include <functional>

namespace Pxa {
class DPreset;
}

namespace Pxl {

// What the controller window edits a preset through, wherever the preset
// comes from (a running amplifier, a scenario object, a fixed preset).
class PresetProvider
{
public:
    // Availability of the preset.
    enum Availability {
        Available = 0,   // in step
        Busy = 1,        // being read or written, or out of step
        NotReadable = 2, // cannot be read
    };

    virtual ~PresetProvider() = default;

    virtual Pxa::DPreset *preset() = 0;
    // Makes the edited preset the one in use.
    virtual void commitPreset() = 0;
    virtual int availability() = 0;
    // Reads the preset again; exactly one of the callbacks is called later.
    virtual void resync(std::function<void()> onSuccess, std::function<void()> onFailure) = 0;
    // Whether the input sources of newer firmware are not offered.
    virtual bool limitsInputSources() = 0;
};

} // namespace Pxl
