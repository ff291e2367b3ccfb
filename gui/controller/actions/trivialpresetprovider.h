#pragma once

#include <QPointer>

#include "pxl/sync/presetprovider.h"

namespace TarnixCon {

// A preset that is edited where it is: it is always available, committing it
// sends nothing and reading it again succeeds at once. Dialogs that edit a
// working copy of a device preset get it through this provider. The preset is
// not owned; once it is gone the provider has none.
class TrivialPresetProvider : public Pxl::PresetProvider
{
public:
    explicit TrivialPresetProvider(Pxa::DPreset *preset, bool limitsInputSources = false);

    Pxa::DPreset *preset() override;
    void commitPreset() override;
    int availability() override;
    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    bool limitsInputSources() override;

private:
    QPointer<Pxa::DPreset> m_preset;
    bool m_limitsInputSources;
};

} // namespace TarnixCon
