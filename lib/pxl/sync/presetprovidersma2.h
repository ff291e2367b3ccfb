#pragma once

#include <QPointer>

#include "pxl/sync/presetprovider.h"

namespace Pxa {
class Device;
}

namespace Pxl {

class SyncManagerBase;
class SyncManagerAmp2;

// The preset running in a second-generation amplifier, through its sync
// manager (not owned). Once the manager is gone the provider has no preset,
// the preset reads as unreadable and a resync fails.
class PresetProviderSma2 : public PresetProvider
{
public:
    explicit PresetProviderSma2(SyncManagerAmp2 *manager);

    Pxa::DPreset *preset() override;
    void commitPreset() override;
    int availability() override;
    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    bool limitsInputSources() override;

private:
    QPointer<SyncManagerAmp2> m_manager;
};

// True when the device runs firmware below 0.104.1.0 or has hardware option
// bit 0 set: it does not take the input sources of newer firmware.
bool limitsInputSources(const Pxa::Device *device);
bool limitsInputSources(const SyncManagerBase *manager);

} // namespace Pxl
