#pragma once

#include <memory>

#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/presetcontext.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Context of a user preset: the base preset it is stored relative to (owned)
// and the identity of the device it is meant for.
class UserPresetContext : public Pxa::PresetContext
{
    Q_OBJECT
public:
    UserPresetContext();
    ~UserPresetContext() override;

    QVariant value(const Pxa::TIAddr &address) const override;
    bool accepts(const Pxa::TIAddr &address) const override;
    Pxa::DeviceIdentity deviceIdentity() const override;

    Pxa::DPreset *basePreset() const { return m_basePreset.get(); }
    // Takes ownership; the previous base preset is deleted.
    void setBasePreset(Pxa::DPreset *preset);
    // Stores the identity of the user's amplifier and reports context/user-amp
    // when it differs from the stored one (vendor, type and model ids).
    void setUserAmp(const Pxa::DeviceIdentity &identity);
    // The same as setUserAmp, for the callers that set every context's device.
    void setDeviceInfo(const Pxa::DeviceIdentity &identity);

private:
    std::unique_ptr<Pxa::DPreset> m_basePreset;
    Pxa::DeviceIdentity m_identity;
};

} // namespace Pxl
