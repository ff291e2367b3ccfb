#pragma once

#include <QPointer>

#include "pxl/sync/presetprovider.h"

namespace Pxl {

class Amplifier2Object;

// Lends the working preset of a scenario's second-generation amplifier to the
// controller views. The preset lives in the scenario: nothing is read from or
// sent to a device, so a resync succeeds at once (in a later turn) and
// committing changes nothing. Once the amplifier object is gone the provider
// offers no preset and reports it as not readable.
class PresetProviderA2o : public PresetProvider
{
public:
    explicit PresetProviderA2o(Amplifier2Object *amplifier);
    ~PresetProviderA2o() override;

    Pxa::DPreset *preset() override;
    void commitPreset() override;
    int availability() override;
    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    bool limitsInputSources() override;

private:
    QPointer<Amplifier2Object> m_amplifier;
};

} // namespace Pxl
