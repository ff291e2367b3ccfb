/*
 * Serves a preset that lives in memory to code that expects a provider, from a guarded pointer
 * that turns null when the preset is deleted.
 */
#include "controller/actions/trivialpresetprovider.h"

#include "pxa/preset/dpreset.h"

namespace TarnixCon {

TrivialPresetProvider::TrivialPresetProvider(Pxa::DPreset *preset, bool limitsInputSources)
    : m_preset(preset)
    , m_limitsInputSources(limitsInputSources)
{
}

Pxa::DPreset *TrivialPresetProvider::preset()
{
    return m_preset.data();
}

void TrivialPresetProvider::commitPreset() {}

int TrivialPresetProvider::availability()
{
    return m_preset ? Available : NotReadable;
}

void TrivialPresetProvider::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    // At most one callback runs, before this returns, and an empty one is skipped.
    if (m_preset) {
        if (onSuccess)
            onSuccess();
    } else if (onFailure) {
        onFailure();
    }
}

bool TrivialPresetProvider::limitsInputSources()
{
    return m_limitsInputSources;
}

} // namespace TarnixCon
