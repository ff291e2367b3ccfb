#pragma once

#include <QPointer>

#include "pxl/sync/presetprovider.h"

namespace Pxl {

class AbstractMappedDevice;
class Amplifier2Object;

// Lends the working preset of a scenario's second-generation amplifier to the
// controller views. The preset lives in the scenario: nothing is read from a
// device, so a resync succeeds at once (in a later turn). Committing an edit
// lets the mapped device (the found device the amplifier is mapped onto) bring
// itself up to date, when it was in sync as the provider was made and is
// ready to sync now. Once the amplifier object is gone the provider offers no
// preset and reports it as not readable.
class PresetProviderA2o : public PresetProvider
{
public:
    explicit PresetProviderA2o(Amplifier2Object *amplifier, AbstractMappedDevice *mappedDevice = nullptr);
    ~PresetProviderA2o() override;

    Pxa::DPreset *preset() override;
    void commitPreset() override;
    int availability() override;
    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    bool limitsInputSources() override;

private:
    QPointer<Amplifier2Object> m_amplifier;
    QPointer<AbstractMappedDevice> m_mappedDevice;
    // The mapped device was in sync when the provider was made.
    bool m_wasInSync = false;
};

} // namespace Pxl
